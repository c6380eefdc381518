#include "analysis/SteadyStart.h"

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"

namespace gentrans {

Vector SteadyStart(const ParameterTable& table, const RunSettings& settings) {
    const ModelEvaluation model(table, settings);
    return FindOperatingPoint(model).runStart;
}

void ResolveStart(RunSettings& settings, const ParameterTable& table) {
    if (settings.start == StartKind::Steady) settings.initialState = SteadyStart(table, settings);
}

}  // namespace gentrans
