#pragma once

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

// What preparation reads besides the parameter table.
struct PreparationOptions {
    ProblemType problemType = ProblemType::LinearGenerator;
    bool separateWork = false;       // OperatingMode::Separate
    bool dqSameNonlinearity = true;  // the q axis follows the d-axis saturation characteristic
};

// Everything a Calculate command reads besides the parameter table. Each front end (the window,
// the batch runner, scripts) maps its own controls to it.
struct RunSettings {
    ProblemType problemType = ProblemType::LinearGenerator;
    std::optional<int> dataSet;  // 1 or 2: loaded into the table before the model is prepared
    IntegrationScheme scheme = IntegrationScheme::SixStage;
    int stepsPerSecond = 1000;   // 1000, 2000 or 5000
    double duration = 5.0;       // seconds
    OperatingMode operatingMode = OperatingMode::PowerSystem;
    bool dqSameNonlinearity = true;
    std::optional<int> sweepColumn;  // the table column varied by -band, 0, +band; none: one run
    double sweepBand = 0.25;         // relative half-width of the band (0.25 is 25 %)
    // Starts every run of the command from this row instead of the specified start (zero
    // currents); empty by default, so a default run is unchanged.
    std::optional<Vector> initialState;
    // Timed events of every generator run (model/Scenario.h); empty: the built-in collapse.
    EventList events;

    PreparationOptions preparation() const {
        return {problemType, operatingMode == OperatingMode::Separate, dqSameNonlinearity};
    }
};

// What a Calculate command did, so that no report of it can disagree with its table.
struct RunSummary {
    double stepSize = 0;        // seconds, as the integrator formed it
    int stepCount = 0;          // per run
    std::size_t rowCount = 0;   // of the last run's table
    int runCount = 0;
};

}  // namespace gentrans
