/*
 * Finds the operating point of a model built from the table and settings, and hands its run start
 * back or stores it in the settings.
 */
#include "analysis/SteadyStart.h"

#include "analysis/AnalysisReport.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"

namespace gentrans {

Vector SteadyStart(const ParameterTable& table, const RunSettings& settings) {
    const ModelEvaluation model(table, settings);
    return FindOperatingPoint(model).runStart;
}

void ResolveStart(RunSettings& settings, const ParameterTable& table, std::string* unstableWarning) {
    if (settings.start != StartKind::Steady) return;
    const ModelEvaluation model(table, settings);
    const OperatingPoint point = FindOperatingPoint(model);
    // A stable point leaves the string untouched, so a caller reusing one must clear it
    // beforehand.
    if (!point.stable && unstableWarning) *unstableWarning = UnstableStartWarning(point);
    settings.initialState = point.runStart;
}

}  // namespace gentrans
