#include "analysis/ModelEvaluation.h"

#include <algorithm>
#include <optional>

#include "core/Error.h"
#include "core/FloatingPoint.h"
#include "core/RungeKuttaIntegrate.h"
#include "model/GeneratorDerivative.h"
#include "model/ResultLayout.h"

namespace gentrans {

struct ModelEvaluation::Derivatives {
    std::optional<LinearGeneratorDerivative> linear;
    std::optional<NonlinearGeneratorDerivative> nonlinear;
    void operator()(double t, double* y, double* r) {
        if (linear) (*linear)(t, y, r);
        else (*nonlinear)(t, y, r);
    }
};

namespace {
class SilentObserver : public RunObserver {};
}  // namespace

ModelEvaluation::ModelEvaluation(const ParameterTable& table, const RunSettings& settings)
    : table_(table), settings_(settings), derivatives_(std::make_unique<Derivatives>()) {
    if (settings.problemType == ProblemType::RlcCircuit)
        throw Error("The machine analysis needs a generator model, not the RLC circuit");
    settings_.sweepColumn.reset();
    settings_.initialState.reset();
    PrepareModel(state_, table_, settings_.preparation());
    inductances_ = ExtractInductanceParameters(state_.ParameterValues);
    if (nonlinear()) derivatives_->nonlinear.emplace(state_.ModelConstants, state_.ParameterValues);
    else derivatives_->linear.emplace(state_.ModelConstants, state_.LD_1, state_.LQ_1);
}

ModelEvaluation::~ModelEvaluation() = default;

Vector ModelEvaluation::defaultStart() const {
    Vector y0(ResultColumnCount, 0.0);
    y0[9] = state_.ModelConstants.omegaS;
    y0[11] = HalfPi;
    y0[12] = HalfPi;
    return y0;
}

void ModelEvaluation::evaluate(double t, const double* y, double* r) const {
    double copy[ResultColumnCount];
    std::copy(y, y + ResultColumnCount, copy);
    (*derivatives_)(t, copy, r);
}

Vector ModelEvaluation::step(const Vector& y) const {
    Vector start = y;
    start[0] = 0.0;
    const double h = stepSize();
    const ResultTable table =
        RungeKuttaIntegrate(sixStage(), OutputStartColumn, *derivatives_, start, h, 1);
    return table.rowVector(1);
}

ResultTable ModelEvaluation::run(const Vector& y0, double duration) const { return runWith(table_, y0, duration); }

ResultTable ModelEvaluation::run(const Vector& y0, double duration, int column, const std::string& text) const {
    ParameterTable table = table_;
    table.setCell(column, 1, text);
    return runWith(table, y0, duration);
}

ResultTable ModelEvaluation::runWith(ParameterTable table, const Vector& y0, double duration) const {
    SimulationState state;
    RunSettings settings = settings_;
    settings.duration = duration;
    settings.initialState = y0;
    SilentObserver observer;
    Calculate(state, table, settings, observer);
    return std::move(state.StoredResults);
}

}  // namespace gentrans
