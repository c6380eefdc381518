#pragma once

#include <optional>

#include "core/ResultTable.h"
#include "model/ParameterTable.h"
#include "model/PrepareModel.h"
#include "model/SimulationState.h"

namespace gentrans {

// The settings a Calculate command reads from the window (or the batch runner's options).
struct RunSettings {
    PreparationOptions preparation;
    int stepsPerSecond = 1000;  // 1000, 2000 or 5000
    double duration = 5.0;      // seconds
    bool sweep = false;
    int parameterNumber = 37;   // the swept column
    double sweepBand = 0.25;    // relative half-width of the band
    // Starts every run of the command from this 20-entry row instead of the specified start
    // (zero currents); empty by default, so a default run is unchanged.
    std::optional<Vector> initialState;
};

// Step count per second for the step selector's item (-1: none selected).
int StepsPerSecondForItem(int item);

// What the caller does between the steps of a command.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // After the first preparation, once the initial state is formed and before any run.
    virtual void initialStateFormed(ProblemType /*problemType*/) {}
    // After each run: StoredResults holds it; change is the sweep's relative change
    // (-band, 0, +band) or empty for a single run.
    virtual void runFinished(const ResultTable& /*results*/, std::optional<double> /*change*/) {}
};

// The Calculate command without its window: prepare, form y0, one run or the three-run sweep
// (the swept cell rewritten in the table before each run and written back afterwards).
// Throws the failures of preparation and integration; what changed before stays.
// A sweep whose parameter number the model does not read throws
// Error("Parameter <n> cannot be varied for this problem type") before any run; a band of 0
// makes one run reported as a change of 0.
void Calculate(SimulationState& state, ParameterTable& table, const RunSettings& settings, RunObserver& observer);

// The text of the display after a run: "no change" or "change = -25,00 %".
std::string ChangeText(std::optional<double> change);

}  // namespace gentrans
