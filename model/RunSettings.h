#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/Vector.h"
#include "model/ModelKinds.h"
#include "model/Scenario.h"

namespace gentrans {

enum class IntegrationScheme { FourStage, SixStage };

enum class OperatingMode {
    PowerSystem,  // on a power system of fixed voltage and frequency, failing after 4 s
    Separate,     // alone: no stator current flows
};

// Where a run starts.
enum class StartKind {
    Zero,    // the model's own start: zero currents (the circuit from its q0 and I0)
    Steady,  // the operating point: the analysis forms the row (analysis/SteadyStart.h)
};

// What preparation reads besides the parameter table.
struct PreparationOptions {
    ProblemType problemType = ProblemType::LinearGenerator;
    bool separateWork = false;       // OperatingMode::Separate
    bool dqSameNonlinearity = true;  // the q axis follows the d-axis saturation characteristic
    bool transformer = false;        // RunSettings::transformer
};

// Everything a Calculate command reads besides the parameter table. Each front end (the window,
// the batch runner, scripts) maps its own controls to it.
struct RunSettings {
    ProblemType problemType = ProblemType::LinearGenerator;
    std::optional<int> dataSet;  // 1 or 2: loaded into the table before the model is prepared
    IntegrationScheme scheme = IntegrationScheme::SixStage;
    int stepsPerSecond = 1000;  // 1000, 2000 or 5000
    double duration = 5.0;      // seconds
    OperatingMode operatingMode = OperatingMode::PowerSystem;
    bool dqSameNonlinearity = true;
    std::optional<int> sweepColumn;  // the table column varied by -band, 0, +band; none: one run
    double sweepBand = 0.25;         // relative half-width of the band (0.25 is 25 %)
    StartKind start = StartKind::Zero;
    // Starts every run of the command from this row instead of the model's own start; empty by
    // default, so a default run is unchanged. A steady start needs it: the front end fills it
    // in from the operating point (ResolveStart) before the command.
    std::optional<Vector> initialState;
    // Timed events of every generator run (model/Scenario.h); empty: the built-in collapse.
    EventList events;
    // A transformer of reactance Xtraf_r (table column 58) between the terminals and the power
    // system; off: the stator is connected directly, as the table's own equations have it.
    bool transformer = false;

    PreparationOptions preparation() const {
        return {problemType, operatingMode == OperatingMode::Separate, dqSameNonlinearity, transformer};
    }
};

// The steps of a run: duration x steps per second, truncated (a part step is not made).
inline int StepCount(const RunSettings& settings) {
    return static_cast<int>(std::trunc(settings.stepsPerSecond * settings.duration));
}

// The step the integrator takes on a run from startTime (the time of its first row): the
// duration spread evenly over StepCount, so 1 / stepsPerSecond only when the product is whole.
inline double StepSize(const RunSettings& settings, double startTime = 0.0) {
    return (settings.duration - startTime) / StepCount(settings);
}

// The rows a run's table holds: the start and one per step.
inline std::size_t StoredRowCount(const RunSettings& settings) {
    const int steps = StepCount(settings);
    return steps >= 1 ? static_cast<std::size_t>(steps) + 1 : 1;
}

// What a Calculate command did, so that no report of it can disagree with its table.
struct RunSummary {
    double stepSize = 0;       // seconds, as the integrator formed it
    int stepCount = 0;         // per run
    std::size_t rowCount = 0;  // of the last run's table
    int runCount = 0;
};

}  // namespace gentrans
