#include "cli/CliOptions.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "core/ResultTable.h"
#include "model/ParameterTable.h"

namespace gentrans {

const char* const CliUsage =
    "Usage: gentrans-cli [--problem rlc|linear|nonlinear] [--dataset 1|2] [--params FILE] [--set N=TEXT]...\n"
    "                    [--duration SECONDS] [--dt 1|0.5|0.2] [--method rk4|rk6] [--mode grid|separate]\n"
    "                    [--dq-same|--no-dq-same] [--sweep N --band PERCENT] [--csv FILE|-] [--matrices]\n"
    "                    [--save-params FILE] [--plot FILE --columns NAME,NAME...] [--plot-inductances FILE]\n"
    "                    [--help]\n"
    "\n"
    "Runs one Calculate command without the window and prints a summary, or writes the result table\n"
    "as CSV. Defaults: linear generator, data set 1, 5 s, dt = 1 ms, six-stage Runge-Kutta, work in\n"
    "power system, the same nonlinearity for axes d and q.\n"
    "  --set N=TEXT     writes TEXT into the value cell of column N as typed in the window (decimal\n"
    "                   comma), after the data set and the parameter file; for --problem rlc use\n"
    "                   columns 0 to 5 (U, R, L, C, q0, I0)\n"
    "  --sweep N        varies column N by -PERCENT, 0 and +PERCENT (--band, default 25)\n"
    "  --csv FILE|-     the result table; a sweep adds a first column 'change' in percent\n"
    "  --matrices       prints the grids SG1 to SG4 (LD, LQ and their inverses)\n"
    "  --save-params    writes the parameter table after the command\n"
    "  --plot FILE      draws the result chart of the listed --columns (.wmf, .png, .svg, .pdf)\n"
    "  --plot-inductances FILE  draws the inductance chart\n"
    "Exit status: 0 success, 1 the command failed (message on standard error), 2 usage error.\n";

namespace {

// Numbers on the command line are for scripts: a point or a comma both read as the decimal mark.
double parseOptionNumber(const std::string& option, std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw UsageError(option + " needs a number, not '" + text + "'");
    return value;
}

int parseOptionInteger(const std::string& option, const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError(option + " needs a whole number, not '" + text + "'");
    return value;
}

std::vector<std::string> splitColumns(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream stream(list);
    std::string name;
    while (std::getline(stream, name, ',')) {
        bool known = false;
        for (auto columnName : ResultColumnNames) known = known || columnName == name;
        if (!known) throw UsageError("--columns: unknown column '" + name + "'");
        names.push_back(name);
    }
    if (names.empty()) throw UsageError("--columns needs at least one column name");
    return names;
}

}  // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
    CliOptions options;
    bool bandGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--problem") {
            const std::string& v = value();
            if (v == "rlc") options.settings.problemType = ProblemType::RlcCircuit;
            else if (v == "linear") options.settings.problemType = ProblemType::LinearGenerator;
            else if (v == "nonlinear") options.settings.problemType = ProblemType::NonlinearGenerator;
            else throw UsageError("--problem must be rlc, linear or nonlinear");
        } else if (option == "--dataset") {
            const std::string& v = value();
            if (v != "1" && v != "2") throw UsageError("--dataset must be 1 or 2");
            options.dataSet = v == "1" ? 1 : 2;
        } else if (option == "--params") {
            options.parameterFile = value();
        } else if (option == "--set") {
            const std::string& v = value();
            const std::size_t equals = v.find('=');
            if (equals == std::string::npos) throw UsageError("--set needs N=TEXT, not '" + v + "'");
            const int column = parseOptionInteger("--set", v.substr(0, equals));
            if (column < 0 || column >= GeneratorColumnCount)
                throw UsageError("--set: column " + std::to_string(column) + " is not between 0 and 59");
            options.cellTexts.emplace_back(column, v.substr(equals + 1));
        } else if (option == "--duration") {
            const double duration = parseOptionNumber(option, value());
            if (duration < 0 || duration > 1000) throw UsageError("--duration must lie between 0 and 1000 seconds");
            options.settings.duration = duration;
        } else if (option == "--dt") {
            const std::string& v = value();
            if (v == "1") options.settings.stepsPerSecond = 1000;
            else if (v == "0.5" || v == "0,5") options.settings.stepsPerSecond = 2000;
            else if (v == "0.2" || v == "0,2") options.settings.stepsPerSecond = 5000;
            else throw UsageError("--dt must be 1, 0.5 or 0.2 (milliseconds)");
        } else if (option == "--method") {
            const std::string& v = value();
            if (v != "rk4" && v != "rk6") throw UsageError("--method must be rk4 or rk6");
            options.settings.scheme = v == "rk6" ? IntegrationScheme::SixStage : IntegrationScheme::FourStage;
        } else if (option == "--mode") {
            const std::string& v = value();
            if (v != "grid" && v != "separate") throw UsageError("--mode must be grid or separate");
            options.settings.operatingMode = v == "separate" ? OperatingMode::Separate : OperatingMode::PowerSystem;
        } else if (option == "--dq-same") {
            options.settings.dqSameNonlinearity = true;
        } else if (option == "--no-dq-same") {
            options.settings.dqSameNonlinearity = false;
        } else if (option == "--sweep") {
            options.settings.sweepColumn = parseOptionInteger(option, value());
        } else if (option == "--band") {
            const double band = parseOptionNumber(option, value());
            if (band < 0 || band > 100) throw UsageError("--band must lie between 0 and 100 percent");
            options.settings.sweepBand = band * 0.01;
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
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    if (bandGiven && !options.settings.sweepColumn) throw UsageError("--band needs --sweep");
    if (options.showMatrices && options.csvPath && *options.csvPath == "-")
        throw UsageError("--matrices cannot share standard output with --csv -");
    if (options.plotPath && options.plotColumns.empty()) throw UsageError("--plot needs --columns");
    if (!options.plotPath && !options.plotColumns.empty()) throw UsageError("--columns needs --plot");
    return options;
}

}  // namespace gentrans
