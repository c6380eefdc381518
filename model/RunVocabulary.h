#pragma once

#include <array>
#include <string_view>

#include "core/Error.h"
#include "model/ParameterTable.h"
#include "model/RunSettings.h"

namespace gentrans {

// The words and numbers of the run settings as people write them, with their ranges: the one
// vocabulary of the batch runner's options, the Python module's keywords and the window's
// choices. Every parser takes the name of the option as its caller spells it ("--dt", "dt")
// and throws SettingError with a message naming that option and what it takes; the batch
// runner shows it as a usage error, the module raises it as ValueError.
// Timed events (--event, events=) are parsed by the scenario of the run (model/Scenario.h)
// and join this vocabulary there.
class SettingError : public Error {
public:
    using Error::Error;
};

// Timed events act on the generator: the RLC circuit has nothing they could change. Throws
// SettingError when a run of the circuit is given events.
void CheckEventsFitProblem(ProblemType problem, bool withEvents);

// The commands that study the machine (the critical clearing time, the analysis, the test bench)
// read all 60 generator columns: a table of the RLC circuit (its 6 columns under the circuit's
// headers) would hand them whatever its hidden cells hold. Throws SettingError for such a table.
void CheckGeneratorTable(const ParameterTable& table);

// Problem: "rlc", "linear", "nonlinear".
ProblemType ParseProblem(std::string_view word, std::string_view option);
std::string_view ProblemWord(ProblemType problem);

// Integration scheme: "rk4" (four stages), "rk6" (six stages).
IntegrationScheme ParseScheme(std::string_view word, std::string_view option);
std::string_view SchemeWord(IntegrationScheme scheme);

// Operating mode: "grid" (in the power system), "separate".
OperatingMode ParseMode(std::string_view word, std::string_view option);
std::string_view ModeWord(OperatingMode mode);

// Start: "zero" (the model's own start, zero currents), "steady" (the operating point).
StartKind ParseStart(std::string_view word, std::string_view option);
std::string_view StartWord(StartKind start);

// The steps a run can take, in the order of the window's step selector.
struct StepChoice {
    int stepsPerSecond;
    std::string_view milliseconds;  // as the batch runner takes it
    double seconds;                 // as scripts give it
};
inline constexpr std::array<StepChoice, 3> StepChoices = {
    {{1000, "1", 1e-3}, {2000, "0.5", 0.5e-3}, {5000, "0.2", 0.2e-3}}};

// The step as milliseconds in text: "1", "0.5", "0.2" (or with a decimal comma).
int StepsPerSecondOfMilliseconds(std::string_view text, std::string_view option);
// The step in seconds: exactly one of StepChoices' seconds.
int StepsPerSecondOfSeconds(double seconds, std::string_view option);
// The step selector's item; any other item is the first choice.
int StepsPerSecondOfChoice(int item);

// The simulated time: 0 to 1000 seconds.
double CheckedDuration(double seconds, std::string_view option);

// Relative changes are shown in percent and held as fractions (0.25 is 25 %): the sweep's band
// and changes, the percent variations of a study.
inline double PercentOf(double fraction) { return fraction * 100; }
inline double FractionOfPercent(double percent) { return percent * 0.01; }

// The sweep's band: as percent, 0 to 100, or as a fraction, 0 to 1; a fraction either way.
double BandOfPercent(double percent, std::string_view option);
double CheckedBand(double fraction, std::string_view option);

}  // namespace gentrans
