/*
 * Turns the test-bench command line into a TestBenchOptions in two steps. ParseTestBenchOption
 * takes one option at a time and checks only that option's own value, so options may come in any
 * order. CheckTestBenchOptions then judges the combination; it needs the whole command line parsed
 * first, because it also reads the other commands' fields of CliOptions. Both report misuse by
 * throwing UsageError.
 */
#include "cli/TestBenchOptions.h"

#include "cli/CliOptions.h"

namespace gentrans {

// value() is called only in the branches of options that take a value. On false nothing matched
// and options is unchanged.
bool ParseTestBenchOption(const std::string& option, const std::function<const std::string&()>& value,
                          TestBenchOptions& options) {
    if (option == "--short-circuit-test")
        options.shortCircuitTest = true;
    else if (option == "--ssfr")
        options.frequencyResponse = true;
    else if (option == "--open-circuit")
        options.openCircuit = true;
    else if (option == "--occ-points")
        options.openCircuitPoints = value();
    else if (option == "--fit") {
        options.fitParameters = value();
        // An empty list would still leave fitParameters holding a value, and so count as a command
        // in CheckTestBenchOptions.
        if (options.fitParameters->empty()) throw UsageError("--fit needs a list of parameters");
    } else if (option == "--sensitivity")
        options.sensitivity = true;
    else if (option == "--reference")
        options.referenceFile = value();
    else if (option == "--short-circuit-scenario")
        options.shortCircuitScenario = true;
    else if (option == "--fit-ssfr")
        options.responseFitFile = value();
    else if (option == "--axis") {
        const std::string& axis = value();
        if (axis != "d" && axis != "q") throw UsageError("--axis needs d or q, not '" + axis + "'");
        options.responseFitDAxis = axis == "d";
    } else if (option == "--order") {
        const std::string& order = value();
        if (order != "1" && order != "2" && order != "3")
            throw UsageError("--order needs 1, 2 or 3 rotor circuits, not '" + order + "'");
        // The check above leaves exactly one digit, so "3" gives '3' - '0' = 3.
        options.responseFitOrder = order[0] - '0';
    } else
        return false;
    return true;
}

void CheckTestBenchOptions(const CliOptions& options) {
    const TestBenchOptions& t = options.testBench;
    // Counts which commands were given, not what they hold: --ssfr with --fit gives 1 + 1 = 2 and
    // is refused below.
    const int commands = int(t.shortCircuitTest) + int(t.frequencyResponse) + int(t.openCircuit) +
                         int(t.fitParameters.has_value()) + int(t.sensitivity) + int(t.responseFitFile.has_value());
    if (commands > 1)
        throw UsageError(
            "--short-circuit-test, --ssfr, --open-circuit, --fit, --sensitivity and --fit-ssfr exclude each other");
    if (commands == 1 && (options.machineParameters || options.operatingPoint || options.modes ||
                          !options.vary.empty() || options.settings.sweepColumn || options.plotPath ||
                          options.inductancePlotPath || options.compareFile || options.showMatrices))
        throw UsageError("a test-bench command goes with no other command, --sweep, --plot, --compare or --matrices");
    // Only the frequency-response fit changes the table.
    if (commands == 1 && options.saveParametersPath && !t.responseFitFile)
        throw UsageError("of the test-bench commands only --fit-ssfr goes with --save-params");
    // Both optionals are tested for presence, not value: --axis q stores false and still counts as
    // given.
    if ((t.responseFitDAxis || t.responseFitOrder) && !t.responseFitFile)
        throw UsageError("--axis and --order need --fit-ssfr FILE");
    if (t.responseFitFile && options.csvPath)
        throw UsageError("--fit-ssfr writes no CSV: keep the fitted circuit with --save-params FILE");
    if (t.openCircuitPoints && !t.openCircuit) throw UsageError("--occ-points needs --open-circuit");
    const bool recording = t.fitParameters || t.sensitivity;
    // Together with the next check this makes --reference present exactly when --fit or
    // --sensitivity is.
    if (recording && !t.referenceFile) throw UsageError("--fit and --sensitivity need --reference FILE");
    if (t.referenceFile && !recording) throw UsageError("--reference needs --fit or --sensitivity");
    // Beside a command these options were already refused above, so only the case without one is
    // left to test here.
    if (t.shortCircuitScenario && commands == 0 &&
        (options.settings.sweepColumn || !options.vary.empty() || options.machineParameters || options.operatingPoint ||
         options.modes))
        throw UsageError("--short-circuit-scenario goes with a single run, --fit or --sensitivity");
    if ((!options.eventTexts.empty() || options.scenarioFile) && (t.shortCircuitTest || t.shortCircuitScenario))
        throw UsageError("the short-circuit scenario makes its own short at 4 s: drop --event and --scenario");
    if (options.settings.start == StartKind::Steady && (t.shortCircuitTest || t.shortCircuitScenario))
        throw UsageError("the short-circuit test starts from its own no-load point: drop --start");
}

}  // namespace gentrans
