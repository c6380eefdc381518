#pragma once

#include <vector>

#include "model/ModelConstants.h"
#include "model/ParameterTable.h"
#include "model/PrepareModel.h"
#include "model/SimulationState.h"

namespace gentrans {

// The two saturation characteristics over the stator current 0 to 3.05: x starts at 0 and grows
// by repeated addition of 0.05 while x <= 3.05, which gives 62 points (the 61st sum lies just
// below 3.05).
struct InductanceCurves {
    std::vector<double> x;
    std::vector<double> ladr;
    std::vector<double> laqr;
};

InductanceCurves ComputeInductanceCurves(const ModelConstantsRecord& constants);

// "Show Inductances": prepares the model of the selected problem type with all its effects,
// then computes the curves from the constants it leaves (for the RLC circuit the last
// generator's, or zeros). Throws what the preparation throws.
InductanceCurves ShowInductances(PreparedModel& state, ParameterTable& table, const PreparationOptions& options);

}  // namespace gentrans
