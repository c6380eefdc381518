/*
 * Turns the words of the command line into one checked CliOptions value and refuses contradictory
 * combinations before a command runs. ParseCliOptions calls parseArguments, which works in two
 * passes: a loop stores each option as it comes, then a series of checks settles whatever depends
 * on several options, so that different options may stand in any order. The small parsers above it
 * convert and check one value each and name the option in their UsageError. WritesToStandardOutput
 * and EventsOf are asked about the options afterwards and rely on what the checks have ruled out,
 * such as events given in two ways at once.
 */
#include "cli/CliOptions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/ManyRuns.h"
#include "model/ParameterTable.h"
#include "model/ResultLayout.h"
#include "model/RunVocabulary.h"

namespace gentrans {

// The adjacent literals join into a single string, so every line has to bring its own \n. Nothing
// ties this text to the parser: a new option, limit or default has to be changed both here and in
// parseArguments or the function that checks the value.
const char* const CliUsage =
    "Usage: gentrans-cli [--problem rlc|linear|nonlinear] [--dataset 1|2] [--params FILE] [--machine FILE]\n"
    "                    [--set N=TEXT]... [--export-machine FILE.dyr|FILE.txt]\n"
    "                    [--duration SECONDS] [--dt 1|0.5|0.2] [--method rk4|rk6] [--mode grid|separate]\n"
    "                    [--dq-same|--no-dq-same] [--transformer] [--sweep N --band PERCENT] [--csv FILE|-]\n"
    "                    [--matrices] [--save-params FILE] [--plot FILE --columns NAME,NAME...]\n"
    "                    [--plot-inductances FILE]\n"
    "                    [--vary N=FROM:TO:COUNT]... [--samples COUNT --seed SEED] [--threads N] [--lanes 1|2|4]\n"
    "                    [--start zero|steady] [--compare FILE] [--event T:WHAT]... [--scenario FILE]\n"
    "                    [--report FILE.html [--columns NAME,NAME...]]\n"
    "                    [--cct T[:X] [--cct-range MIN:MAX] [--cct-accuracy S] [--cct-horizon S]]\n"
    "                    [--machine-parameters|--operating-point|--modes [--locus N=FROM:TO:COUNT]]\n"
    "                    [--short-circuit-test|--ssfr|--open-circuit [--occ-points FILE]]\n"
    "                    [--fit N,N,...|--sensitivity --reference FILE] [--short-circuit-scenario]\n"
    "                    [--fit-ssfr FILE [--axis d|q] [--order N]] [--help] [--version]\n"
    "\n"
    "Runs one Calculate command without the window and prints a summary, or writes the result table\n"
    "as CSV. Defaults: linear generator, data set 1, 5 s, dt = 1 ms, six-stage Runge-Kutta, work in\n"
    "power system, the same nonlinearity for axes d and q. --OPTION=VALUE is --OPTION VALUE; a FILE\n"
    "of - is standard input for a file that is read, standard output for one that is written.\n"
    "  --machine FILE   a machine's datasheet (name = value lines: Xd, Xd', Td0', ..., Xl, Ra, H)\n"
    "                   or dynamic-data record (GENROU, GENSAL) into the table, after the data set\n"
    "                   and the parameter file; values a datasheet does not give stay the table's\n"
    "  --export-machine FILE  writes the table's machine as a record (.dyr) or a datasheet (.txt)\n"
    "                   and makes no run (--save-params may go with it)\n"
    "  --set N=TEXT     writes TEXT into the value cell of column N as typed in the window (decimal\n"
    "                   comma), after the data set and the parameter file; for --problem rlc use\n"
    "                   columns 0 to 5 (U, R, L, C, q0, I0)\n"
    "  --transformer    a transformer of reactance Xtraf_r (column 58) between the terminals and\n"
    "                   the power system; U is then the terminal voltage, which the regulator holds\n"
    "  --sweep N        varies column N by -PERCENT, 0 and +PERCENT (--band, default 25)\n"
    "  --csv FILE|-     the result table, written as the run makes it when nothing else needs the\n"
    "                   whole table; a sweep adds a first column 'change' in percent\n"
    "  --matrices       prints the grids SG1 to SG4 (LD, LQ and their inverses)\n"
    "  --save-params    writes the parameter table after the command\n"
    "  --plot FILE      draws the result chart of the listed --columns (.wmf, .png, .svg, .pdf)\n"
    "  --plot-inductances FILE  draws the inductance chart\n"
    "  --vary N=FROM:TO:COUNT   a study over a grid: COUNT values of parameter N (column number or\n"
    "                   name, e.g. LD1) from FROM to TO; repeat for a grid over several parameters.\n"
    "                   FROM% and TO% are changes of the table's value in percent. Writes one CSV\n"
    "                   row per run (--csv, else standard output): the varied values and per run\n"
    "                   the peak and final value of every column, the largest swing of delta and\n"
    "                   its time, whether it failed and why. Runs on all cores.\n"
    "  --samples COUNT --seed SEED  random draws instead of a grid: --vary N=FROM:TO (uniform) or\n"
    "                   --vary N=normal:MEAN:SD; the same seed gives the same draws\n"
    "  --threads N      a study, --cct, --fit or --sensitivity on N threads (default and 0: one\n"
    "                   per core; more than the cores are capped to them)\n"
    "  --lanes 1|2|4    their generator runs side by side in each core's vector registers\n"
    "                   (default and 0: the widest the processor has, 4 with AVX, else 2); threads\n"
    "                   and lanes change only the speed, never a printed digit\n"
    "  --start steady   starts the run from the operating point instead of zero currents (with\n"
    "                   --vary every run from its own; a run without one is a failed row)\n"
    "  --compare FILE   after the run, RMSE and largest deviation against the curves of a CSV\n"
    "                   (a time column and result variables by name); not with --vary\n"
    "  --report FILE.html  a page on the run: options and scenario, parameters, standard\n"
    "                   parameters, operating point, modes, charts of --columns (default If, Id,\n"
    "                   w, delta, U, P), the comparison with --compare, and provenance\n"
    "  --event T:WHAT   a timed event, from the first evaluation with t > T on (repeat, in time\n"
    "                   order): us=X (power-system voltage X*Us), us=ramp:X:D, us=file:PATH,\n"
    "                   tmr=X, uref=X, field=hold, field=X, open; any event replaces the built-in\n"
    "                   collapse at 4 s (write --event 4:us=0 to keep it)\n"
    "  --scenario FILE  the events from a file, one T:WHAT per line, # comments\n"
    "  --cct T[:X]      the critical clearing time of a fault of residual voltage X (default 0)\n"
    "                   from T s: the longest duration (--cct-range, default 0:1 s) after which the\n"
    "                   machine keeps in step for --cct-horizon s (default 5), to --cct-accuracy s\n"
    "                   (default 0.001, less than the range; printed to its decimals), by rounds\n"
    "                   of 16 runs on all cores; with --vary a study with the critical clearing\n"
    "                   time of every run (column cct)\n"
    "  --machine-parameters  standard parameters, exact and classical (--csv FILE for CSV)\n"
    "  --operating-point     the steady state before the power system fails\n"
    "  --modes          operating point and small-signal modes (--csv FILE for CSV); with\n"
    "                   --locus N=FROM:TO:COUNT the modes with column N at COUNT values\n"
    "Test bench (each prints a table; --csv FILE writes the curves or the table as CSV):\n"
    "  --short-circuit-test  the sudden short circuit from no load at rated voltage, --duration\n"
    "                   seconds after it: X'd, X''d, T'd, T''d, Ta fitted to the envelopes\n"
    "  --ssfr           standstill frequency response Ld, Lq, sG over 0.001 to 1000 Hz\n"
    "  --open-circuit   the open-circuit characteristic U(If) with S(1.0), S(1.2); with\n"
    "                   --occ-points FILE (rows If,U) fits Lad to the points\n"
    "  --fit N,N,...    fits the listed parameters (name or column, NAME:LOW:HIGH for bounds) to\n"
    "                   --reference FILE (a CSV of time and result variables) by least squares;\n"
    "                   add --short-circuit-scenario when it records the short-circuit test\n"
    "  --short-circuit-scenario  the short-circuit test's scenario for a run, --fit or --sensitivity:\n"
    "                   no load, rated voltage and speed, field held, terminals shorted at 4 s\n"
    "  --sensitivity    ranks every parameter by its effect on the --reference recording\n"
    "  --fit-ssfr FILE  fits the circuit of --axis d (default) or q with --order N rotor circuits\n"
    "                   (default: the model type) to a measured standstill frequency response\n"
    "                   (CSV as --ssfr --csv writes it: frequency, magnitude and phase of Ld or\n"
    "                   Lq, optionally sG); prints the values with 95 % intervals and writes them\n"
    "                   into the table (keep it with --save-params); Ls stays the table's\n"
    "Exit status: 0 success, 1 the command failed (message on standard error), 2 usage error.\n";

namespace {

// An argument as a shell reads it back: bare when it holds only safe characters, else in single
// quotes.
std::string shellQuoted(const std::string& argument) {
    // The empty argument has to be quoted too, as '', or it would disappear when the line is
    // pasted into a shell. An argument such as --vary=LD1=1:2:5 stays bare, while one with a
    // space, a quote or a semicolon does not.
    if (!argument.empty() && argument.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                        "0123456789-_=:,./%+@") == std::string::npos)
        return argument;
    std::string quoted(1, '\'');
    for (char c : argument) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens the string again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

// Numbers on the command line are for scripts: a point or a comma both read as the decimal mark.
double parseOptionNumber(const std::string& option, std::string text) {
    // Works on its own copy of the text. from_chars reads a point whatever the locale is, so 0,5
    // becomes 0.5 before the conversion; an error message therefore shows the text with points.
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters, so 5s or 1.000.5 is no number, and an out-of-range
    // value fails through error. from_chars does accept the words inf and nan, which is why
    // isfinite is needed; callers can rely on a finite result and compare it without thinking of
    // NaN.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw UsageError(option + " needs a number, not '" + text + "'");
    return value;
}

// Takes an optional minus sign and digits, nothing else: 12a and 5.0 fail because reading stops
// before the end of the text, a leading plus or space fails at once, and 3000000000 fails because
// it does not fit a 32-bit int. Range limits are left to the callers.
int parseOptionInteger(const std::string& option, const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return value;
}

// Names keep the order in which they were typed, and a repeated name stays in the list twice. Each
// one is looked up here, so a misspelt column is reported before the run and not when the chart is
// drawn.
std::vector<std::string> splitColumns(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream stream(list);
    std::string name;
    while (std::getline(stream, name, ',')) {
        if (ResultColumn(name) < 0) throw UsageError("--columns: unknown column '" + name + "'");
        names.push_back(name);
    }
    // An empty text gives getline nothing to deliver, so the loop never runs and only this check
    // catches it.
    if (names.empty()) throw UsageError("--columns needs at least one column name");
    return names;
}

// FROM:TO:COUNT, FROM:TO, normal:MEAN:SD or uniform:FROM:TO; a % after both numbers makes them
// percent changes of the table's value.
VaryOption parseVary(const std::string& text, bool random) {
    // The first equals sign separates the name from the range, and an empty name is refused. The
    // name stays text at this point because it may be a column number or a name such as LD1; this
    // function does not look it up.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--vary needs N=FROM:TO:COUNT, not '" + text + "'");
    VaryOption option;
    option.parameter = text.substr(0, equals);
    std::vector<std::string> parts;
    std::stringstream stream(text.substr(equals + 1));
    for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
    // A reference into option, so everything set through it below is part of the returned value.
    VariedParameter& how = option.how;
    if (!parts.empty() && (parts[0] == "normal" || parts[0] == "uniform")) {
        if (!random) throw UsageError("--vary " + text + ": random draws need --samples");
        how.kind = parts[0] == "normal" ? VaryKind::Normal : VaryKind::Uniform;
        // With the keyword gone, the two numbers stand at parts[0] and parts[1] in every form, and
        // the code below needs no separate case: normal:1:0,1 leaves 1 and 0,1 as mean and
        // deviation.
        parts.erase(parts.begin());
    } else {
        // Without a keyword the presence of --samples decides: FROM:TO is then a uniform draw,
        // otherwise a grid that also needs a COUNT.
        how.kind = random ? VaryKind::Uniform : VaryKind::Grid;
    }
    // The exact size is a precondition of what follows: parts[0] and parts[1] are read for every
    // kind, parts[2] for a grid only. A COUNT given along with --samples is refused here as a
    // third part.
    const std::size_t wanted = how.kind == VaryKind::Grid ? 3 : 2;
    if (parts.size() != wanted)
        throw UsageError(random ? "--vary with --samples needs N=FROM:TO or N=normal:MEAN:SD, not '" + text + "'"
                                : "--vary needs N=FROM:TO:COUNT, not '" + text + "'");
    // Counting the percent signs tells none, one and both apart. For LD1=-10%:10%:3 both signs are
    // stripped and counted, so percent is true, first is -10, second is 10 and count is 3.
    // LD1=-10%:10:3 gives 1 and is refused, since one limit would be a change and the other a
    // value.
    int percents = 0;
    for (int i = 0; i < 2; ++i) {
        std::string& number = parts[static_cast<std::size_t>(i)];
        if (!number.empty() && number.back() == '%') {
            number.pop_back();
            ++percents;
        }
    }
    if (percents == 1) throw UsageError("--vary " + text + ": both numbers or neither are percent");
    how.percent = percents == 2;
    how.first = parseOptionNumber("--vary", parts[0]);
    how.second = parseOptionNumber("--vary", parts[1]);
    if (how.kind == VaryKind::Grid) {
        how.count = parseOptionInteger("--vary", parts[2]);
        // One value is a valid grid. Zero or a negative count would leave the study without a run
        // for this parameter.
        if (how.count < 1) throw UsageError("--vary " + text + ": COUNT must be at least 1");
    }
    return option;
}

// Finds the three separators by position and cuts the text between them. In 3=0.5:1.5:11 they
// stand at 1, 5 and 9, which gives column 3, from 0.5, to 1.5 and count 11. A fourth part ends up
// in the last piece, where the integer parser refuses it.
LocusOption parseLocus(const std::string& text) {
    const std::size_t equals = text.find('=');
    const std::size_t colon1 = text.find(':', equals == std::string::npos ? 0 : equals);
    // If there is no first colon, the search must not go on from colon1 + 1: npos + 1 wraps to 0
    // and would start again at the front of the text.
    const std::size_t colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
    if (equals == std::string::npos || colon1 == std::string::npos || colon2 == std::string::npos)
        throw UsageError("--locus needs N=FROM:TO:COUNT, not '" + text + "'");
    LocusOption locus;
    locus.column = parseOptionInteger("--locus", text.substr(0, equals));
    locus.from = parseOptionNumber("--locus", text.substr(equals + 1, colon1 - equals - 1));
    locus.to = parseOptionNumber("--locus", text.substr(colon1 + 1, colon2 - colon1 - 1));
    locus.count = parseOptionInteger("--locus", text.substr(colon2 + 1));
    // Column 0 is refused here although --set accepts it.
    if (locus.column < 1 || locus.column >= GeneratorColumnCount)
        throw UsageError("--locus: column " + std::to_string(locus.column) + " is not between 1 and 59");
    if (locus.count < 1 || locus.count > 1000) throw UsageError("--locus: COUNT must lie between 1 and 1000");
    return locus;
}

// The picture is drawn after the run, so a name the chart program cannot draw is refused first.
void checkPictureFormat(const std::string& option, const std::string& path) {
    // Only the last path component is searched for a dot, so a dot in a folder name such as
    // out.v2/chart does not pass for a suffix. Without a slash find_last_of returns npos, and
    // adding 1 wraps to 0, which keeps the whole path.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // Lower case makes .PNG as good as .png. The cast to unsigned char is required because tolower
    // is undefined for negative values, which bytes beyond ASCII can have where char is signed.
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (suffix != "wmf" && suffix != "png" && suffix != "svg" && suffix != "pdf")
        throw UsageError(option + ": unknown picture format '" + suffix + "' in " + path +
                         " (use .wmf, .png, .svg or .pdf)");
}

// "-" is standard input for a file that is read, standard output for one that is written; each
// stream serves one file.
void useStandardStreams(CliOptions& options) {
    // The table holds pointers to the optionals inside options, so the path can be replaced in
    // place below. An input option that should accept - needs a row here.
    std::vector<std::pair<const char*, std::optional<std::string>*>> inputs = {
        {"--params", &options.parameterFile},
        {"--scenario", &options.scenarioFile},
        {"--compare", &options.compareFile},
        {"--reference", &options.testBench.referenceFile},
        {"--occ-points", &options.testBench.openCircuitPoints}};
    // Holds the name of the option that has claimed standard input, empty while none has. A stream
    // can be read to its end just once, so --params - together with --scenario - stops at the
    // second one, and the message can name both.
    std::string readers;
    for (auto& [name, path] : inputs) {
        if (!*path || **path != "-") continue;
        if (!readers.empty())
            throw UsageError(readers + " - and " + name + " - would both read standard input: give one a file");
        readers = name;
        **path = StandardInputPath;
    }
    // Outputs get the same test but keep their - as it is: WritesToStandardOutput and the --report
    // check recognise standard output by that text.
    std::string writers;
    for (auto [name, path] :
         {std::pair{"--csv", &options.csvPath}, std::pair{"--save-params", &options.saveParametersPath},
          std::pair{"--report", &options.reportPath}}) {
        if (!*path || **path != "-") continue;
        if (!writers.empty())
            throw UsageError(writers + " - and " + name + " - would both write standard output: give one a file");
        writers = name;
    }
}

bool analysisCommandGiven(const CliOptions& options) {
    return options.machineParameters || options.operatingPoint || options.modes;
}

// The loop may judge a value only by itself, because a related option can still follow; rules
// between options belong after the loop. Repeating an option with a single value keeps the last
// one, while --set, --event and --vary collect every occurrence in order.
CliOptions parseArguments(const std::vector<std::string>& arguments) {
    CliOptions options;
    // The flags ending in Given record that an option was typed. The values themselves cannot
    // tell, since they hold usable defaults or may have been typed equal to them.
    bool bandGiven = false;
    bool seedGiven = false;
    // Kept apart from options because --cct-range and its companions may come before --cct. It is
    // copied into options only when --cct was given, so an engaged options.clearingTime means that
    // the search was asked for.
    ClearingTimeSearch clearingTime;
    bool cctGiven = false;
    bool cctDetailGiven = false;
    long long threadsAsked = 0, lanesAsked = 0;
    bool spreadGiven = false;
    // Kept as text until the loop is over: whether LD1=1:2 is valid depends on --samples, which
    // may come later on the line.
    std::vector<std::string> varyTexts;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // --option=value as well as --option value.
        std::string option = arguments[i];
        std::optional<std::string> attached;
        // Splits at the first equals sign only, so --set=5=1,2 becomes the option --set with the
        // value 5=1,2. Words without two leading dashes are not split.
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            attached = option.substr(equals + 1);
            option.resize(equals);
        }
        bool valueTaken = false;
        // Fetches the value when a branch asks for it: the attached part if there is one, else the
        // next word, which is stepped over by advancing the loop index. A branch must therefore
        // call it once, since a second call would swallow the next option. The returned reference
        // lasts for this round of the loop, long enough to parse or copy it. The next word is
        // taken even when it begins with dashes.
        auto value = [&]() -> const std::string& {
            valueTaken = true;
            if (attached) return *attached;
            if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--problem") {
            options.settings.problemType = ParseProblem(value(), option);
        } else if (option == "--dataset") {
            const std::string& v = value();
            if (v != "1" && v != "2") throw UsageError("--dataset must be 1 or 2");
            options.dataSet = v == "1" ? 1 : 2;
        } else if (option == "--params") {
            options.parameterFile = value();
        } else if (option == "--machine") {
            options.machineFile = value();
        } else if (option == "--export-machine") {
            options.exportMachinePath = value();
        } else if (option == "--set") {
            const std::string& v = value();
            // The text after the first equals sign is passed on untouched, decimal comma included,
            // unlike the numbers that go through parseOptionNumber.
            const std::size_t equals = v.find('=');
            if (equals == std::string::npos) throw UsageError("--set needs N=TEXT, not '" + v + "'");
            const int column = parseOptionInteger("--set", v.substr(0, equals));
            if (column < 0 || column >= GeneratorColumnCount)
                throw UsageError("--set: column " + std::to_string(column) + " is not between 0 and 59");
            // Checking the text now turns a bad cell into a usage error with status 2, before the
            // table is touched. The text is stored with its column and not written yet, because
            // the data set and the parameter file have to be in the table first.
            try {
                CheckCellText(column, v.substr(equals + 1));
            } catch (const Error& e) {
                throw UsageError("--set: " + e.message());
            }
            options.cellTexts.emplace_back(column, v.substr(equals + 1));
        } else if (option == "--duration") {
            options.settings.duration = CheckedDuration(parseOptionNumber(option, value()), option);
        } else if (option == "--dt") {
            options.settings.stepsPerSecond = StepsPerSecondOfMilliseconds(value(), option);
        } else if (option == "--method") {
            options.settings.scheme = ParseScheme(value(), option);
        } else if (option == "--mode") {
            options.settings.operatingMode = ParseMode(value(), option);
        } else if (option == "--dq-same") {
            options.settings.dqSameNonlinearity = true;
        } else if (option == "--no-dq-same") {
            options.settings.dqSameNonlinearity = false;
        } else if (option == "--transformer") {
            options.settings.transformer = true;
        } else if (option == "--sweep") {
            options.settings.sweepColumn = parseOptionInteger(option, value());
        } else if (option == "--band") {
            options.settings.sweepBand = BandOfPercent(parseOptionNumber(option, value()), option);
            bandGiven = true;
        } else if (option == "--csv") {
            options.csvPath = value();
        } else if (option == "--matrices") {
            options.showMatrices = true;
        } else if (option == "--save-params") {
            options.saveParametersPath = value();
        } else if (option == "--plot") {
            options.plotPath = value();
        } else if (option == "--columns") {
            options.plotColumns = splitColumns(value());
        } else if (option == "--plot-inductances") {
            options.inductancePlotPath = value();
        } else if (option == "--vary") {
            varyTexts.push_back(value());
        } else if (option == "--samples") {
            // Checked while still a signed int: converted to size_t first, -1 would become a huge
            // count.
            const int samples = parseOptionInteger(option, value());
            if (samples < 1) throw UsageError("--samples must be at least 1");
            options.samples = static_cast<std::size_t>(samples);
        } else if (option == "--seed") {
            const std::string& v = value();
            // Reads straight into options.seed instead of using parseOptionInteger, so the range
            // is that of the seed's own type and not that of int.
            const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), options.seed);
            if (v.empty() || error != std::errc() || end != v.data() + v.size())
                throw UsageError("--seed needs a whole number, not '" + v + "'");
            seedGiven = true;
        } else if (option == "--threads") {
            threadsAsked = parseOptionInteger(option, value());
            // Either option sets the flag. The one not given stays 0, the value the help text
            // describes as automatic.
            spreadGiven = true;
        } else if (option == "--lanes") {
            lanesAsked = parseOptionInteger(option, value());
            spreadGiven = true;
        } else if (option == "--start") {
            options.settings.start = ParseStart(value(), option);
        } else if (option == "--report") {
            options.reportPath = value();
        } else if (option == "--compare") {
            options.compareFile = value();
        } else if (option == "--event") {
            options.eventTexts.push_back(value());
        } else if (option == "--scenario") {
            options.scenarioFile = value();
        } else if (option == "--cct") {
            const std::string& v = value();
            const std::size_t colon = v.find(':');
            ClearingTimeSearch& search = clearingTime;
            // Without a colon substr(0, npos) is the whole text and the residual voltage keeps its
            // default. With 4:0,2 the fault starts at 4 s and leaves a residual of 0.2.
            search.faultStart = parseOptionNumber(option, v.substr(0, colon));
            if (colon != std::string::npos) search.residual = parseOptionNumber(option, v.substr(colon + 1));
            if (search.faultStart < 0) throw UsageError("--cct: the fault's start must not be negative");
            if (search.residual < 0) throw UsageError("--cct: the residual voltage must not be negative");
            cctGiven = true;
        } else if (option == "--cct-range") {
            const std::string& v = value();
            const std::size_t colon = v.find(':');
            if (colon == std::string::npos) throw UsageError("--cct-range needs MIN:MAX, not '" + v + "'");
            clearingTime.shortest = parseOptionNumber(option, v.substr(0, colon));
            clearingTime.longest = parseOptionNumber(option, v.substr(colon + 1));
            // Equal limits are refused as well, because the search needs an interval with some
            // width. MIN may be 0.
            if (clearingTime.shortest < 0 || !(clearingTime.shortest < clearingTime.longest))
                throw UsageError("--cct-range needs 0 <= MIN < MAX, not '" + v + "'");
            cctDetailGiven = true;
        } else if (option == "--cct-accuracy") {
            clearingTime.accuracy = parseOptionNumber(option, value());
            if (!(clearingTime.accuracy > 0)) throw UsageError("--cct-accuracy must be positive");
            cctDetailGiven = true;
        } else if (option == "--cct-horizon") {
            clearingTime.horizon = parseOptionNumber(option, value());
            if (!(clearingTime.horizon > 0)) throw UsageError("--cct-horizon must be positive");
            cctDetailGiven = true;
        } else if (option == "--machine-parameters") {
            options.machineParameters = true;
        } else if (option == "--operating-point") {
            options.operatingPoint = true;
        } else if (option == "--modes") {
            options.modes = true;
        } else if (option == "--locus") {
            options.locus = parseLocus(value());
        } else if (ParseTestBenchOption(option, value, options.testBench)) {
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
        // A switch never calls value(), so --matrices=no is refused here instead of quietly
        // switching the matrices on.
        if (attached && !valueTaken) throw UsageError(option + " takes no value");
    }
    // From here on the whole line is known. Input paths of - are replaced before the other checks,
    // which ask only whether an input was given.
    useStandardStreams(options);
    if (options.plotPath) checkPictureFormat("--plot", *options.plotPath);
    if (options.inductancePlotPath) checkPictureFormat("--plot-inductances", *options.inductancePlotPath);
    // Now it is settled whether --samples was given, and each text can be read as a draw or as a
    // grid.
    for (const std::string& text : varyTexts) options.vary.push_back(parseVary(text, options.samples.has_value()));
    if (options.samples && options.vary.empty()) throw UsageError("--samples needs --vary");
    // A seed is demanded instead of made up, so that a random study can be repeated from its
    // command line.
    if (options.samples && !seedGiven) throw UsageError("--samples needs --seed");
    if (seedGiven && !options.samples) throw UsageError("--seed needs --samples");
    if (!options.vary.empty() && (options.settings.sweepColumn || options.plotPath || options.inductancePlotPath ||
                                  options.showMatrices || options.saveParametersPath))
        throw UsageError("--vary makes a study: it goes with neither --sweep, --plot, --matrices nor --save-params");
    // Both numbers are checked together and the accepted ones stored. This has to happen before
    // the --cct block below, which copies options.threads and options.lanes into the search. An
    // Error is turned into a UsageError so that a bad number ends with status 2 like other
    // mistakes on the command line.
    if (spreadGiven) {
        try {
            const ManyRunsControl spread = CheckedSpread(threadsAsked, lanesAsked);
            options.threads = spread.threads;
            options.lanes = spread.lanes;
        } catch (const Error& e) {
            throw UsageError(e.message());
        }
    }
    // Only commands that make many runs have work to spread. A single run refuses the options, so
    // nobody believes that they had an effect.
    if (spreadGiven && options.vary.empty() && !cctGiven && !options.testBench.fitParameters &&
        !options.testBench.sensitivity)
        throw UsageError("--threads and --lanes go with --vary (a study), --cct, --fit or --sensitivity");
    if (!options.vary.empty() && options.compareFile)
        throw UsageError("--compare compares one run with a reference; a study (--vary) makes many: drop one of them");
    if (bandGiven && !options.settings.sweepColumn) throw UsageError("--band needs --sweep");
    // The grids are printed as text and would end up in the middle of the CSV, parameters or page
    // on the same stream. Writing these to a named file is allowed.
    if (options.showMatrices && WritesToStandardOutput(options))
        throw UsageError("--matrices cannot share standard output with --csv -, --save-params - or --report -");
    // Each flag counts as 0 or 1, so the sum tells none, one and a conflict apart. It is used
    // again by the --report and --export-machine checks.
    const int analysisCommands = int(options.machineParameters) + int(options.operatingPoint) + int(options.modes);
    if (analysisCommands > 1)
        throw UsageError("--machine-parameters, --operating-point and --modes exclude each other");
    // --csv is missing from this list because --machine-parameters and --modes can write their
    // table as CSV; --operating-point is refused separately below.
    if (analysisCommands == 1 &&
        (options.settings.sweepColumn || options.plotPath || options.inductancePlotPath || options.compareFile ||
         options.settings.start != StartKind::Zero || options.saveParametersPath))
        throw UsageError(
            "an analysis command makes no run: drop --sweep, --plot, --compare, --start and --save-params");
    if (analysisCommands == 1 && !options.vary.empty())
        throw UsageError("an analysis command makes no run: it goes with no study (--vary)");
    if (options.settings.start == StartKind::Steady && options.settings.problemType == ProblemType::RlcCircuit)
        throw UsageError("--start steady needs a generator model: the RLC circuit has no operating point");
    if (options.locus && !options.modes) throw UsageError("--locus needs --modes");
    if (options.operatingPoint && options.csvPath)
        throw UsageError("--operating-point prints a report, not CSV: drop --csv");
    if (cctDetailGiven && !cctGiven) throw UsageError("--cct-range, --cct-accuracy and --cct-horizon need --cct");
    // --vary is not among the conflicts: together with --cct it makes a study with a critical
    // clearing time for each run. That is also the one case in which --csv is accepted, since a
    // single search prints just a line.
    if (cctGiven) {
        clearingTime.threads = options.threads;
        clearingTime.lanes = options.lanes;
        options.clearingTime = clearingTime;
        if (!options.eventTexts.empty() || options.scenarioFile || options.settings.sweepColumn || options.plotPath ||
            options.inductancePlotPath || options.compareFile || options.showMatrices || options.saveParametersPath ||
            analysisCommandGiven(options))
            throw UsageError(
                "--cct makes its own fault runs: it goes with neither --event, --scenario, --sweep, "
                "--plot, --compare, --matrices, --save-params nor an analysis command");
        if (options.csvPath && options.vary.empty())
            throw UsageError("--cct prints a line: --csv goes with --vary only");
    }
    if (!options.eventTexts.empty() && options.scenarioFile)
        throw UsageError("--event and --scenario exclude each other: put every event into the scenario file");
    // The second argument only says whether events were given in either form; their text is not
    // parsed here but in EventsOf.
    CheckEventsFitProblem(options.settings.problemType, !options.eventTexts.empty() || options.scenarioFile);
    if (options.plotPath && options.plotColumns.empty()) throw UsageError("--plot needs --columns");
    // --columns serves both --plot and --report. --plot cannot do without it, while a report has
    // default columns.
    if (!options.plotPath && !options.reportPath && !options.plotColumns.empty())
        throw UsageError("--columns needs --plot or --report");
    // Only --csv - is a conflict; --csv with a file name may accompany a report. --report - itself
    // passes, as useStandardStreams has made sure that no other output claims the stream.
    if (options.reportPath && (!options.vary.empty() || cctGiven || analysisCommands > 0 ||
                               options.testBench.anyCommand() || (options.csvPath && *options.csvPath == "-")))
        throw UsageError(
            "--report reports on one run: it goes with neither --vary, --cct, an analysis or test-bench "
            "command nor --csv -");
    // --save-params is left out of this list on purpose, because it writes the table and needs no
    // run. A new option that starts a run or shapes its output has to be added here, or it would
    // be accepted and ignored.
    if (options.exportMachinePath &&
        (options.settings.sweepColumn || options.plotPath || options.inductancePlotPath || options.compareFile ||
         options.csvPath || options.showMatrices || options.reportPath || !options.vary.empty() || cctGiven ||
         analysisCommands > 0 || options.testBench.anyCommand() || !options.eventTexts.empty() ||
         options.scenarioFile || options.settings.start != StartKind::Zero))
        throw UsageError(
            "--export-machine writes the machine and makes no run: it goes with --machine, --params, "
            "--dataset, --set and --save-params only");
    // Comes last and receives the complete options, because test-bench rules can involve options
    // outside options.testBench.
    CheckTestBenchOptions(options);
    return options;
}

}  // namespace

// The vocabulary's refusals are usage errors of the command line.
CliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
    // The vocabulary parsers throw SettingError, and catching it once here saves a try block
    // around each of them. A UsageError thrown by the parser itself is not meant for this handler.
    try {
        CliOptions options = parseArguments(arguments);
        options.commandLine = "gentrans-cli";
        // Built from the words as they were typed, not from the parsed options, so it still shows
        // - where the input path has been replaced. The quoting lets the line be pasted into a
        // shell: a file called my run.csv appears as 'my run.csv'.
        for (const std::string& argument : arguments) options.commandLine.append(1, ' ').append(shellQuoted(argument));
        return options;
    } catch (const SettingError& e) {
        throw UsageError(e.what());
    }
}

bool WritesToStandardOutput(const CliOptions& options) {
    // Lists the same three outputs as useStandardStreams, and the two lists have to stay in step.
    // The first star tests whether the path was given, the second reads it.
    for (const std::optional<std::string>* path : {&options.csvPath, &options.saveParametersPath, &options.reportPath})
        if (*path && **path == "-") return true;
    return false;
}

EventList EventsOf(const CliOptions& options) {
    // Parsing has refused --event together with --scenario, so choosing the file first hides no
    // typed event. With neither of them ParseEvents receives an empty list.
    if (options.scenarioFile) return ReadScenarioFile(*options.scenarioFile);
    return ParseEvents(options.eventTexts);
}

}  // namespace gentrans
