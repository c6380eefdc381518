#pragma once

#include <string>

#include "model/Calculate.h"
#include "model/ParameterTable.h"

namespace gentrans {

// Whether a run's step resolves the model. The fastest dynamics of a generator appear in its
// first tenth of a second, when the saturated machine's incremental inductances are smallest:
// a separate run over that stretch (the run itself is not touched; the linear machine needs
// only its start) is linearised every 20 ms
// and the largest |lambda| of the windings' block of the Jacobian (central differences, as the
// small-signal model, with w, delta and the regulator held) is compared with the step. Both schemes stay stable up to
// |h lambda| of about 2.8, but a mode is followed faithfully only well inside: at h |lambda| = 1.2 the four-stage
// scheme's local error on it, about |h lambda|^5 / 120, reaches 2 % per step, and the run's stages see the outputs
// stored one step before. Beyond 1.2 the step counts as too coarse.
struct StepAdvice {
    bool resolved = true;
    double step = 0;         // the run's step (s)
    double fastestRate = 0;  // largest |lambda| met (1/s)
    double fastestAt = 0;    // the time it was met (s)
    double advisedStep = 0;  // the largest of 1, 0.5 and 0.2 ms within the limit; 0: none
};
inline constexpr double LargestResolvedStepRate = 1.2;

// For the generator models only (the RLC circuit and a failing preparation or stretch are
// judged resolved: the run reports its own failures). Costs a few per cent of a 5 s run.
StepAdvice AdviseStep(const ParameterTable& table, const RunSettings& settings);

// "warning: the step 1 ms does not resolve this model: … h |lambda| = 1.35 > 1.2; the step
// 0.5 ms would do (--dt 0.5)"; without the option when optionName is empty.
std::string StepWarningText(const StepAdvice& advice, const std::string& optionName);

}  // namespace gentrans
