#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/TestBenchOptions.h"
#include "model/Calculate.h"
#include "model/CriticalClearingTime.h"
#include "model/StudyPlan.h"

namespace gentrans {

// --vary NAME=HOW: the parameter by name or column number, resolved against the table later.
struct VaryOption {
    std::string parameter;
    VariedParameter how;
};

// --locus N=FROM:TO:COUNT: eigenvalues with column N at COUNT values from FROM to TO.
struct LocusOption {
    int column = 0;
    double from = 0;
    double to = 0;
    int count = 0;
};

// What one invocation of the batch runner asks for.
struct CliOptions {
    RunSettings settings;  // defaults: the window's start state; --start sets settings.start
    int dataSet = 1;       // loaded before the parameter file and the --set texts
    std::optional<std::string> parameterFile;
    std::vector<std::pair<int, std::string>> cellTexts;  // --set N=TEXT, in order
    std::optional<std::string> csvPath;                  // "-" is standard output
    bool showMatrices = false;
    std::optional<std::string> saveParametersPath;  // "-" standard output
    std::optional<std::string> plotPath;
    std::vector<std::string> plotColumns;
    std::optional<std::string> inductancePlotPath;
    bool help = false;
    bool version = false;
    std::vector<VaryOption> vary;  // a study: a grid, or random draws with samples
    std::optional<std::size_t> samples;
    std::uint64_t seed = 0;
    unsigned threads = 0;  // --threads: 0 one per core
    unsigned lanes = 0;    // --lanes: 0 the widest the processor has
    // Machine analysis: commands that print a table instead of running.
    bool machineParameters = false;
    bool operatingPoint = false;
    bool modes = false;
    std::optional<LocusOption> locus;
    std::optional<std::string> compareFile;          // --compare FILE
    std::vector<std::string> eventTexts;             // --event T:WHAT, in order
    std::optional<std::string> scenarioFile;         // --scenario FILE
    std::optional<ClearingTimeSearch> clearingTime;  // --cct T[:X] with --cct-range, --cct-accuracy
    TestBenchOptions testBench;
    std::optional<std::string> reportPath;  // --report FILE.html, "-" standard output
    std::string commandLine;                // the command as given, for the report
};

// A malformed command line; what() is the one-line reason.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What "-" becomes for a file that is read: the reads stay bounded as for any file.
inline constexpr const char* StandardInputPath = "/dev/stdin";

// Accepts --option=value for every option with a value. Turns "-" for a file that is read into
// StandardInputPath (one such file at most); "-" for a written file (--csv, --save-params,
// --report) stays "-": standard output, one at most.
CliOptions ParseCliOptions(const std::vector<std::string>& arguments);

// Whether --csv, --save-params or --report writes to standard output.
bool WritesToStandardOutput(const CliOptions& options);

// The events of --event or --scenario (read and parsed here, so a bad one fails the command with
// a message naming it); empty for neither.
EventList EventsOf(const CliOptions& options);

extern const char* const CliUsage;

}  // namespace gentrans
