#include "analysis/OperatingPoint.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "analysis/ModelEvaluation.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"
#include <charconv>

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

std::string number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

using Residual = std::function<Eigen::VectorXd(const Eigen::VectorXd&)>;

// Central differences with a step per unknown scaled to its size.
Eigen::MatrixXd centralJacobian(const Residual& g, const Eigen::VectorXd& z, Eigen::Index equations) {
    Eigen::MatrixXd J(equations, z.size());
    for (Eigen::Index j = 0; j < z.size(); ++j) {
        const double step = 1e-6 * std::max(std::abs(z(j)), 1.0);
        Eigen::VectorXd plus = z, minus = z;
        plus(j) += step;
        minus(j) -= step;
        J.col(j) = (g(plus) - g(minus)) / (plus(j) - minus(j));
    }
    return J;
}

Eigen::VectorXd scalesOf(const Eigen::MatrixXd& J, const Eigen::VectorXd& z) {
    Eigen::VectorXd size = z.cwiseAbs().cwiseMax(1.0);
    Eigen::VectorXd scale = J.cwiseAbs() * size;
    for (Eigen::Index k = 0; k < scale.size(); ++k)
        if (!(scale(k) > 0)) scale(k) = 1.0;
    return scale;
}

double largestScaled(const Eigen::VectorXd& F, const Eigen::VectorXd& scale, Eigen::Index* where = nullptr) {
    double largest = 0;
    for (Eigen::Index k = 0; k < F.size(); ++k) {
        const double value = std::isfinite(F(k)) ? std::abs(F(k)) / scale(k) : INFINITY;
        if (!(value <= largest)) {
            largest = value;
            if (where) *where = k;
        }
    }
    return largest;
}

struct NewtonResult {
    bool converged = false;
    Eigen::VectorXd z;
    int iterations = 0;
    double scaledResidual = INFINITY;
    Eigen::Index worst = 0;
};

// Damped Newton (least squares on a singular or overdetermined Jacobian): converged when every
// |F_k| is below relativeTolerance times its scale, or below absoluteFloor_k where given.
NewtonResult newton(const Residual& g, Eigen::VectorXd z, Eigen::Index equations, double relativeTolerance,
                    const Eigen::VectorXd* absoluteFloor = nullptr) {
    NewtonResult result;
    Eigen::VectorXd F = g(z);
    for (int iteration = 0; iteration < 60; ++iteration) {
        const Eigen::MatrixXd J = centralJacobian(g, z, equations);
        const Eigen::VectorXd scale = scalesOf(J, z);
        auto measure = [&](const Eigen::VectorXd& values) {
            Eigen::VectorXd excess = values;
            if (absoluteFloor)
                for (Eigen::Index k = 0; k < values.size(); ++k)
                    excess(k) = std::abs(values(k)) <= (*absoluteFloor)(k) ? 0.0 : values(k);
            return excess;
        };
        result.iterations = iteration;
        result.scaledResidual = largestScaled(measure(F), scale, &result.worst);
        if (result.scaledResidual < relativeTolerance) {
            result.converged = true;
            result.z = z;
            return result;
        }
        if (!J.allFinite()) break;
        const Eigen::VectorXd dz = J.colPivHouseholderQr().solve(-F);
        const double before = F.cwiseQuotient(scale).norm();
        bool accepted = false;
        for (double lambda = 1.0; lambda > 1e-6; lambda *= 0.5) {
            const Eigen::VectorXd trial = z + lambda * dz;
            const Eigen::VectorXd Ftrial = g(trial);
            const double after = Ftrial.cwiseQuotient(scale).norm();
            if (Ftrial.allFinite() && after < before) {
                z = trial;
                F = Ftrial;
                accepted = true;
                break;
            }
        }
        if (!accepted) break;
    }
    result.z = z;
    return result;
}

std::vector<int> equationsOf(const ModelEvaluation& model) {
    std::vector<int> equations = ActiveStates(model);
    // The angle's derivative counts in separate operation too: a steady state has w = omegaS.
    if (model.separateWork()) equations.insert(std::upper_bound(equations.begin(), equations.end(), 10), 10);
    return equations;
}

Vector rowOf(const Vector& base, const std::vector<int>& active, const Eigen::VectorXd& z) {
    Vector y = base;
    for (std::size_t j = 0; j < active.size(); ++j) y[static_cast<std::size_t>(active[j])] = z(static_cast<Eigen::Index>(j));
    return y;
}

}  // namespace

std::vector<int> ActiveStates(const ModelEvaluation& model) {
    const int modelType = model.constants().modelType;
    std::vector<int> states = {1, 2};
    if (modelType >= 2) states.push_back(3);
    if (modelType >= 3) states.push_back(4);
    states.push_back(5);
    states.push_back(6);
    if (modelType >= 2) states.push_back(7);
    if (modelType >= 3) states.push_back(8);
    states.push_back(9);
    if (!model.separateWork()) states.push_back(10);
    states.push_back(11);
    states.push_back(12);
    return states;
}

Vector ConsistentDerivative(const ModelEvaluation& model, Vector& y) {
    Vector r(ResultColumnCount, 0.0);
    y[0] = 0.0;
    model.evaluate(0.0, y.data(), r.data());
    for (int k = 13; k <= 18; ++k) y[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k)];
    model.evaluate(0.0, y.data(), r.data());
    // The limiter on beta acts on the stored row; the search sees the unlimited lag so that it
    // can cross the limit, and the solution is judged against the limit afterwards.
    if (y[12] > HalfPi || !(y[12] >= 0)) r[12] = -(y[12] - y[11]) / model.constants().Tw2;
    return r;
}

std::vector<double> DerivativeScales(const ModelEvaluation& model, const Vector& y) {
    const std::vector<int> active = ActiveStates(model);
    const std::vector<int> equations = equationsOf(model);
    Eigen::VectorXd z(static_cast<Eigen::Index>(active.size()));
    for (std::size_t j = 0; j < active.size(); ++j) z(static_cast<Eigen::Index>(j)) = y[static_cast<std::size_t>(active[j])];
    const Residual g = [&](const Eigen::VectorXd& zz) {
        Vector row = rowOf(y, active, zz);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(static_cast<Eigen::Index>(equations.size()));
        for (std::size_t k = 0; k < equations.size(); ++k) F(static_cast<Eigen::Index>(k)) = r[static_cast<std::size_t>(equations[k])];
        return F;
    };
    const Eigen::VectorXd scale = scalesOf(centralJacobian(g, z, static_cast<Eigen::Index>(equations.size())), z);
    return std::vector<double>(scale.data(), scale.data() + scale.size());
}

OperatingPoint FindOperatingPoint(const ModelEvaluation& model) {
    const ModelConstantsRecord& c = model.constants();
    if (c.separateWork && c.Tmr != 0) {
        const double w = c.omegaS - c.Tmr * c.torqueBase * c.p / c.D;
        throw AnalysisError("No steady state in separate operation: without stator current the torque Tmr = " +
                            number(c.Tmr) + " is balanced only at w = " + number(w) +
                            " rad/s, while a steady angle needs w = omegaS = " + number(c.omegaS) + " rad/s");
    }
    const std::vector<int> active = ActiveStates(model);
    const std::vector<int> equations = equationsOf(model);
    const Eigen::Index n = static_cast<Eigen::Index>(active.size());
    const Eigen::Index m = static_cast<Eigen::Index>(equations.size());
    const Vector start = model.defaultStart();

    const Residual g = [&](const Eigen::VectorXd& z) {
        Vector row = rowOf(start, active, z);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(m);
        for (Eigen::Index k = 0; k < m; ++k) F(k) = r[static_cast<std::size_t>(equations[static_cast<std::size_t>(k)])];
        return F;
    };
    auto initial = [&](double delta, double controlAngle) {
        Vector y = start;
        y[10] = delta;
        y[11] = controlAngle;
        y[12] = controlAngle;
        Eigen::VectorXd z(n);
        for (Eigen::Index j = 0; j < n; ++j) z(j) = y[static_cast<std::size_t>(active[static_cast<std::size_t>(j)])];
        return z;
    };

    // The default start first, then the control angle at mid range and a few angles.
    NewtonResult best;
    for (const auto& [delta, angle] : std::vector<std::pair<double, double>>{
             {0.0, HalfPi}, {0.0, 0.0}, {0.0, 0.75}, {-0.5, 0.75}, {0.5, 0.75}, {-1.0, 0.0}, {1.0, 0.0}}) {
        NewtonResult attempt = newton(g, initial(delta, angle), m, 1e-12);
        if (attempt.converged) {
            best = attempt;
            break;
        }
        if (attempt.scaledResidual < best.scaledResidual || best.z.size() == 0) best = attempt;
    }
    if (!best.converged) {
        const int state = equations[static_cast<std::size_t>(best.worst)];
        std::string message = "No operating point found: Newton's method did not converge (the derivative of " +
                              std::string(ResultColumnNames[static_cast<std::size_t>(state)]) + " stays at " +
                              number(best.scaledResidual) + " of its scale)";
        if (state == 9 || state == 10)
            message += "; the machine may not carry the torque Tmr = " + number(c.Tmr) + " at the excitation the regulator allows";
        throw AnalysisError(message);
    }

    OperatingPoint point;
    point.iterations = best.iterations;
    point.largestScaledDerivative = best.scaledResidual;
    Vector y = rowOf(start, active, best.z);
    if (!model.separateWork()) y[10] = std::remainder(y[10], 2 * Pi);
    if (y[12] < -1e-9 || y[12] > HalfPi + 1e-9)
        throw AnalysisError("No operating point within the range of the control angle: beta would be " +
                            number(y[12]) + " rad, outside 0 to pi/2 (the regulator would need alfa = " +
                            number(y[11]) + " rad)");
    y[12] = std::clamp(y[12], 0.0, HalfPi);
    ConsistentDerivative(model, y);
    point.state = y;

    point.fieldVoltage = (((((c.Iwn * c.cw) * c.ksi) * c.kF) * std::cos(y[12])) * y[9]) / c.omegaN / c.Ub;
    point.activePower = y[17];
    point.reactivePower = (y[13] * y[5] - y[14] * y[1]) / 3.0;
    point.terminalVoltage = y[15];
    for (int k : active) {
        const std::size_t K = static_cast<std::size_t>(k);
        const double distance = std::abs(y[K] - start[K]) / std::max(std::abs(y[K]), 1.0);
        if (distance > point.distanceFromDefaultStart) {
            point.distanceFromDefaultStart = distance;
            point.farthestState = std::string(ResultColumnNames[K]);
        }
    }

    // The run's own fixed point: y = step(y) over the same unknowns, outputs consistent.
    const Residual stepResidual = [&](const Eigen::VectorXd& z) {
        Vector row = rowOf(y, active, z);
        ConsistentDerivative(model, row);
        const Vector next = model.step(row);
        Eigen::VectorXd G(m);
        for (Eigen::Index k = 0; k < m; ++k) {
            const std::size_t K = static_cast<std::size_t>(equations[static_cast<std::size_t>(k)]);
            G(k) = next[K] - row[K];
        }
        return G;
    };
    Eigen::VectorXd z0(n);
    for (Eigen::Index j = 0; j < n; ++j) z0(j) = y[static_cast<std::size_t>(active[static_cast<std::size_t>(j)])];
    // A step cannot resolve less than the rounding of the stored entries.
    Eigen::VectorXd floor(m);
    for (Eigen::Index k = 0; k < m; ++k)
        floor(k) = 8 * 2.220446049250313e-16 * std::max(std::abs(y[static_cast<std::size_t>(equations[static_cast<std::size_t>(k)])]), 1.0);
    const NewtonResult fixed = newton(stepResidual, z0, m, 1e-12, &floor);
    if (!fixed.converged)
        throw AnalysisError("The run's step has no fixed point near the operating point (the step of " +
                            std::string(ResultColumnNames[static_cast<std::size_t>(equations[static_cast<std::size_t>(fixed.worst)])]) +
                            " stays at " + number(fixed.scaledResidual) + " of its scale)");
    Vector runStart = rowOf(y, active, fixed.z);
    runStart[12] = std::clamp(runStart[12], 0.0, HalfPi);
    ConsistentDerivative(model, runStart);
    point.runStart = runStart;
    for (int k : active) {
        const std::size_t K = static_cast<std::size_t>(k);
        point.runStartOffset = std::max(point.runStartOffset, std::abs(runStart[K] - y[K]) / std::max(std::abs(y[K]), 1.0));
    }
    return point;
}

}  // namespace gentrans
