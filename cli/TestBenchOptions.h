#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gentrans {

// The test-bench commands of the batch runner, parsed apart from the other options.
struct TestBenchOptions {
    bool shortCircuitTest = false;                 // --short-circuit-test
    bool frequencyResponse = false;                // --ssfr
    bool openCircuit = false;                      // --open-circuit
    std::optional<std::string> openCircuitPoints;  // --occ-points FILE
    std::optional<std::string> fitParameters;      // --fit N,N,... (names, numbers, NAME:LOW:HIGH)
    bool sensitivity = false;                      // --sensitivity
    std::optional<std::string> referenceFile;      // --reference FILE
    bool shortCircuitScenario = false;             // --short-circuit-scenario
    std::optional<std::string> responseFitFile;    // --fit-ssfr FILE
    std::optional<bool> responseFitDAxis;          // --axis d|q
    std::optional<int> responseFitOrder;           // --order N

    bool anyCommand() const {
        return shortCircuitTest || frequencyResponse || openCircuit || fitParameters || sensitivity || responseFitFile;
    }
};

// Takes `option` (and its value through `value`) if it is a test-bench option; false otherwise.
// Throws UsageError for a malformed value.
bool ParseTestBenchOption(const std::string& option, const std::function<const std::string&()>& value,
                          TestBenchOptions& options);

struct CliOptions;
// Throws UsageError for test-bench options that do not go together (with each other or with the
// other commands).
void CheckTestBenchOptions(const CliOptions& options);

}  // namespace gentrans
