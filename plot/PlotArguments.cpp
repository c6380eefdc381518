/*
 * Turns the chart program's command line into PlotArguments or throws PlotUsageError with the
 * reason. One pass over the options fills the fields, a repeated option replacing the earlier
 * value, and the checks after it demand complete pairs of data and picture.
 */
#include "plot/PlotArguments.h"

namespace gentrans {

// The extern declaration in the header gives this constant pointer external linkage; without that
// include it would be local to this file.
const char* const PlotUsage =
    "Usage: gentrans-plot [--results DATA --plot FILE] [--inductances DATA --plot-inductances FILE]\n"
    "       gentrans-plot --help|--version\n"
    "\n"
    "Draws the charts of gentrans-cli --plot and --plot-inductances into picture files (.wmf, .png,\n"
    ".svg, .pdf); gentrans-cli starts it with data files of its own. Without a display and without\n"
    "QT_QPA_PLATFORM it draws on Qt's offscreen platform.\n"
    "  --results DATA      result columns: a header 'run,time,NAME...', then one line per row, or\n"
    "                      gentrans-cli's binary columns\n"
    "  --inductances DATA  saturation curves: a header 'x,Ladr,Laqr', then one line per point\n"
    "Exit status: 0 success, 1 a chart could not be drawn (the message alone on standard output, for\n"
    "gentrans-cli to pass on), 2 usage error (message on standard error).\n";

PlotArguments ParsePlotArguments(const std::vector<std::string>& arguments) {
    PlotArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Moves i on to the value, so that the loop does not read it as an option. The next
        // argument is taken whatever it looks like: in '--results --plot a.png', '--plot' becomes
        // the data file and 'a.png' an unknown option.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw PlotUsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--help" || option == "-h")
            parsed.help = true;
        else if (option == "--version")
            parsed.version = true;
        else if (option == "--results")
            parsed.resultData = value();
        else if (option == "--plot")
            parsed.resultPicture = value();
        else if (option == "--inductances")
            parsed.inductanceData = value();
        else if (option == "--plot-inductances")
            parsed.inductancePicture = value();
        else
            throw PlotUsageError("unknown option '" + option + "'");
    }
    // Help and version skip the pairing checks, but an unknown option or a missing value has
    // already thrown.
    if (parsed.help || parsed.version) return parsed;
    if (parsed.resultData.has_value() != parsed.resultPicture.has_value())
        throw PlotUsageError("--results and --plot go together");
    if (parsed.inductanceData.has_value() != parsed.inductancePicture.has_value())
        throw PlotUsageError("--inductances and --plot-inductances go together");
    // The pairs are complete here, so looking at the data fields is enough.
    if (!parsed.resultData && !parsed.inductanceData) throw PlotUsageError("nothing to draw");
    return parsed;
}

}  // namespace gentrans
