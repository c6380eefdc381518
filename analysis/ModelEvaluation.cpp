/*
 * Prepares a generator model once and then answers questions about it: its derivative at a state,
 * one integration step, or a whole run. Derivative and step work on the prepared state, while runs
 * go through RunOnce with a table and settings of their own. The state must be prepared before the
 * inductances and the derivative are taken from it.
 */
#include "analysis/ModelEvaluation.h"

#include <algorithm>
#include <optional>

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "model/ResultLayout.h"
#include "model/RunVocabulary.h"

namespace gentrans {

ModelEvaluation::ModelEvaluation(const ParameterTable& table, const RunSettings& settings)
    : table_(table), settings_(settings) {
    if (settings.problemType == ProblemType::RlcCircuit)
        throw Error("The machine analysis needs a generator model, not the RLC circuit");
    CheckGeneratorTable(table);
    settings_.sweepColumn.reset();
    settings_.start = StartKind::Zero;  // the analysis gives its runs their start rows
    settings_.initialState.reset();
    PrepareModel(state_, table_, settings_.preparation());
    inductances_ = ExtractInductanceParameters(state_.ParameterValues);
    derivative_ = std::make_unique<ModelDerivative>(state_);
}

ModelEvaluation::~ModelEvaluation() = default;

Vector ModelEvaluation::defaultStart() const { return InitialState(state_, settings_.problemType); }

// Works on a copy, so the caller's row stays untouched whatever the derivative does with its
// argument.
void ModelEvaluation::evaluate(double t, const double* y, double* r) const {
    double copy[ResultColumnCount];
    std::copy(y, y + ResultColumnCount, copy);
    (*derivative_)(t, copy, r);
}

Vector ModelEvaluation::step(const Vector& y) const {
    Vector start = y;
    start[0] = 0.0;
    // Row 0 is the start row, row 1 the result of the single step.
    return IntegrateSteps(*derivative_, settings_.scheme, start, stepSize(), 1).rowVector(1);
}

ResultTable ModelEvaluation::run(const Vector& y0, double duration) const { return runWith(table_, y0, duration); }

ResultTable ModelEvaluation::run(const Vector& y0, double duration, int column, const std::string& text) const {
    ParameterTable table = table_;
    table.setCell(column, 1, text);
    return runWith(table, y0, duration);
}

// Puts back the start row that the constructor cleared from the settings.
ResultTable ModelEvaluation::runWith(ParameterTable table, const Vector& y0, double duration) const {
    RunSettings settings = settings_;
    settings.duration = duration;
    settings.initialState = y0;
    return RunOnce(table, settings);
}

}  // namespace gentrans
