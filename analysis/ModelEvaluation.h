#pragma once

#include <memory>

#include "core/ResultTable.h"
#include "core/Vector.h"
#include "model/Calculate.h"
#include "model/InductanceMatrices.h"
#include "model/ModelDerivative.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"

namespace gentrans {

// The one place where the analysis reaches into the model: a generator prepared from a parameter
// table and the run settings, its right-hand side evaluated at any state, and a run from a given
// initial row. Everything else in analysis/ goes through this class.
class ModelEvaluation {
public:
    // Prepares copies of the table and the state as a run would (Calculate's preparation).
    // Throws Error for the RLC circuit (the analysis is for the generator models) and the
    // preparation's own failures.
    ModelEvaluation(const ParameterTable& table, const RunSettings& settings);
    ~ModelEvaluation();
    ModelEvaluation(const ModelEvaluation&) = delete;
    ModelEvaluation& operator=(const ModelEvaluation&) = delete;

    const ModelConstantsRecord& constants() const { return state_.ModelConstants; }
    const Vector& parameterValues() const { return state_.ParameterValues; }
    const InductanceParameters& inductanceParameters() const { return inductances_; }
    // The prepared inverses of the constant matrices (linear model only; else empty).
    const Matrix& inverseLD() const { return state_.LD_1; }
    const Matrix& inverseLQ() const { return state_.LQ_1; }
    const RunSettings& settings() const { return settings_; }
    bool sixStage() const { return settings_.scheme == IntegrationScheme::SixStage; }
    bool nonlinear() const { return settings_.problemType == ProblemType::NonlinearGenerator; }
    bool separateWork() const { return state_.ModelConstants.separateWork; }
    // The step of a run of these settings, as its integrator takes it.
    double stepSize() const { return StepSize(settings_); }

    // The 20-entry row a default run starts from (InitialState): zero currents, w = omegaS,
    // alfa = beta = pi/2.
    Vector defaultStart() const;

    // r (20 entries) = the right-hand side at (t, y) for a copy of y (20 entries); t must not
    // exceed 4 s: the power system's failure is left to runs.
    void evaluate(double t, const double* y, double* r) const;

    // One integration step of the run's scheme and step size from row y (time 0): the row the
    // run stores next, outputs included.
    Vector step(const Vector& y) const;

    // A run of the given duration (seconds) from the 20-entry row y0, through the ordinary run
    // entry with the prepared settings; the second form first writes text into the value cell
    // of column (a step of a parameter from the steady state). Throws the run's failures.
    ResultTable run(const Vector& y0, double duration) const;
    ResultTable run(const Vector& y0, double duration, int column, const std::string& text) const;

private:
    ResultTable runWith(ParameterTable table, const Vector& y0, double duration) const;

    ParameterTable table_;
    RunSettings settings_;
    mutable SimulationState state_;
    InductanceParameters inductances_;
    std::unique_ptr<ModelDerivative> derivative_;  // of state_, kept between evaluations
};

}  // namespace gentrans
