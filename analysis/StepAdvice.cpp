#include "analysis/StepAdvice.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "core/Error.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

constexpr double Stretch = 0.1;         // s of the run looked at
constexpr double SampleSpacing = 0.02;  // s between linearisations

std::string number(double value, int digits) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

Eigen::MatrixXd jacobianAt(const ModelEvaluation& model, const std::vector<int>& states, const Vector& row) {
    const Eigen::Index n = static_cast<Eigen::Index>(states.size());
    Vector base = row;
    base[0] = 0.0;
    auto derivative = [&](const Eigen::VectorXd& z) {
        Vector y = base;
        for (Eigen::Index j = 0; j < n; ++j) y[static_cast<std::size_t>(states[static_cast<std::size_t>(j)])] = z(j);
        const Vector r = ConsistentDerivative(model, y);
        Eigen::VectorXd F(n);
        for (Eigen::Index k = 0; k < n; ++k) F(k) = r[static_cast<std::size_t>(states[static_cast<std::size_t>(k)])];
        return F;
    };
    Eigen::VectorXd z(n);
    for (Eigen::Index j = 0; j < n; ++j) z(j) = base[static_cast<std::size_t>(states[static_cast<std::size_t>(j)])];
    Eigen::MatrixXd A(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        const double h = 1e-6 * std::max(std::abs(z(j)), 1.0);
        Eigen::VectorXd plus = z, minus = z;
        plus(j) += h;
        minus(j) -= h;
        A.col(j) = (derivative(plus) - derivative(minus)) / (plus(j) - minus(j));
    }
    return A;
}

double fastestRateOf(const Eigen::MatrixXd& A) {
    if (!A.allFinite()) return 0.0;
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(A, false);
    if (solver.info() != Eigen::Success) return 0.0;
    return solver.eigenvalues().cwiseAbs().maxCoeff();
}

}  // namespace

StepAdvice AdviseStep(const ParameterTable& table, const RunSettings& settings) {
    StepAdvice advice;
    advice.step = 1.0 / settings.stepsPerSecond;
    if (settings.problemType == ProblemType::RlcCircuit) return advice;
    try {
        const ModelEvaluation model(table, settings);
        // The fast modes are the windings' (the mechanics and the regulator lags are slower by
        // orders): their block of the Jacobian, at a third of the cost of the whole.
        // In separate operation the stator currents are held at 0 by a decay of their own,
        // omegaN b, that nothing excites: not a mode the run has to follow.
        std::vector<int> windings;
        for (int k : ActiveStates(model))
            if (k <= 8 && !(model.separateWork() && (k == 1 || k == 5))) windings.push_back(k);
        const Vector start = settings.initialState ? *settings.initialState : model.defaultStart();
        // A model that cannot even be evaluated at its start is left to the run's own message.
        Vector first = start;
        for (double value : ConsistentDerivative(model, first))
            if (!std::isfinite(value)) return advice;
        // The linear machine's windings block depends on the state only through w, which the
        // first tenth of a second barely moves: its start alone tells.
        const double stretch = model.nonlinear() ? std::min(Stretch, settings.duration) : 0.0;
        ResultTable run = stretch > 0 ? model.run(start, stretch) : ResultTable(1, ResultColumnCount);
        if (stretch == 0)
            for (std::size_t c = 0; c < ResultColumnCount; ++c) run(0, c) = start[c];
        const std::size_t every =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(SampleSpacing / advice.step)));
        for (std::size_t row = 0; row < run.rowCount(); row += every) {
            const double rate = fastestRateOf(jacobianAt(model, windings, run.rowVector(row)));
            if (rate > advice.fastestRate) {
                advice.fastestRate = rate;
                advice.fastestAt = run(row, 0);
            }
        }
    } catch (const std::exception&) {
        return advice;
    }
    advice.resolved = advice.step * advice.fastestRate <= LargestResolvedStepRate;
    for (double step : {1e-3, 0.5e-3, 0.2e-3})
        if (step * advice.fastestRate <= LargestResolvedStepRate) {
            advice.advisedStep = step;
            break;
        }
    return advice;
}

std::string StepWarningText(const StepAdvice& advice, const std::string& optionName) {
    std::string text =
        "warning: the step " + number(advice.step * 1e3, 6) +
        " ms does not resolve this model: the linearised model's fastest eigenvalue reaches |lambda| = " +
        number(advice.fastestRate, 4) + " 1/s at t = " + number(advice.fastestAt, 4) +
        " s, h |lambda| = " + number(advice.step * advice.fastestRate, 3) + " > " + number(LargestResolvedStepRate, 3) +
        "; ";
    if (advice.advisedStep > 0)
        text +=
            "the step " + number(advice.advisedStep * 1e3, 6) + " ms would do" +
            (optionName.empty() ? std::string() : " (" + optionName + " " + number(advice.advisedStep * 1e3, 6) + ")");
    else
        text += "even the finest step, 0.2 ms, does not";
    return text;
}

}  // namespace gentrans
