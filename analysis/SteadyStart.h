#pragma once

#include <string>

#include "core/Vector.h"
#include "model/ParameterTable.h"
#include "model/RunSettings.h"

namespace gentrans {

// The row a run of `settings` on `table` starts from to stay at the operating point: the run
// start of FindOperatingPoint on the model prepared as the run will prepare it. The one steady
// start of the window, the batch runner and the Python module.
// Throws AnalysisError (no operating point) and the preparation's failures.
Vector SteadyStart(const ParameterTable& table, const RunSettings& settings);

// Makes the settings ready for Calculate: for StartKind::Steady the steady start becomes the
// initial state (replacing any given); StartKind::Zero leaves them as they are. An unstable
// operating point (when no stable one exists) is still the start; `unstableWarning`, if given,
// then receives the warning line that says so.
void ResolveStart(RunSettings& settings, const ParameterTable& table, std::string* unstableWarning = nullptr);

}  // namespace gentrans
