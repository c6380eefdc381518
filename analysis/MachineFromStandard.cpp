#include "analysis/MachineFromStandard.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "core/Error.h"

namespace gentrans {
namespace {

std::string sixDigits(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

InductanceParameters inductancesOf(const MachineCircuit& c) {
    InductanceParameters p;
    p.modelType = c.modelType;
    p.Ls = c.Ls;
    p.Lsf = c.d.leakage[0];
    p.LD1 = c.d.leakage[1];
    p.Lsf1 = c.d.mutual1;
    p.LD2 = c.d.leakage[2];
    p.Lsf2 = c.d.mutual2;
    p.LQ1 = c.q.leakage[0];
    p.Lsmf1 = c.q.mutual1;
    p.LQ2 = c.q.leakage[1];
    p.Lsmf2 = c.q.mutual2;
    p.LQ3 = c.q.leakage[2];
    return p;
}

AxisCircuit axisCircuitOf(const MachineCircuit& c, bool dAxis) {
    const AxisCircuitValues& a = dAxis ? c.d : c.q;
    const auto& r = a.resistance;
    return dAxis ? DAxisCircuit(inductancesOf(c), a.magnetising, r[0], r[1], r[2])
                 : QAxisCircuit(inductancesOf(c), a.magnetising, r[0], r[1], r[2]);
}

bool positiveDefinite(const MachineCircuit& c, bool dAxis) {
    const AxisCircuit axis = axisCircuitOf(c, dAxis);
    const int n = axis.rotorCircuits + 1;
    Eigen::MatrixXd L(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) L(i, j) = axis.L[std::size_t(i)][std::size_t(j)];
    const Eigen::LLT<Eigen::MatrixXd> llt(L);
    return llt.info() == Eigen::Success && L.allFinite();
}

enum class Quantity { Reactance, OpenCircuit, ShortCircuit };

// One given standard parameter: what, which index of the computed parameters it is compared
// with, its value and its name.
struct Target {
    Quantity quantity;
    int index;
    double value;
    std::string name;
};

double computedValue(const AxisStandardParameters& p, const Target& t) {
    const std::size_t k = std::size_t(t.index);
    switch (t.quantity) {
        case Quantity::Reactance:
            return p.Xk[k];
        case Quantity::OpenCircuit:
            return p.Tk0[k];
        case Quantity::ShortCircuit:
            return p.Tk[k];
    }
    return 0;
}

// The axis to be solved: the circuit with the unknowns of its given circuits put in, and the
// targets they must meet.
struct AxisProblem {
    MachineCircuit circuit;  // the whole machine; only this axis changes
    bool dAxis = true;
    StandardDefinition definition = StandardDefinition::Exact;
    double omegaN = 0;
    std::vector<int> unknownCircuits;  // positions solved for
    std::vector<Target> targets;

    AxisCircuitValues& axis() { return dAxis ? circuit.d : circuit.q; }

    void put(const double* x) {
        for (std::size_t j = 0; j < unknownCircuits.size(); ++j) {
            const std::size_t k = std::size_t(unknownCircuits[j]);
            axis().leakage[k] = x[2 * j];
            axis().resistance[k] = std::exp(x[2 * j + 1]);
        }
    }

    // Relative misses of every target; false when the circuit has no such parameters.
    bool misses(const double* x, double* residuals) {
        put(x);
        try {
            const AxisStandardParameters p = StandardParametersOfCircuit(circuit, dAxis, definition, omegaN);
            for (std::size_t i = 0; i < targets.size(); ++i) {
                residuals[i] = computedValue(p, targets[i]) / targets[i].value - 1.0;
                if (!std::isfinite(residuals[i])) return false;
            }
            return true;
        } catch (const Error&) {
            return false;
        }
    }
};

struct AxisCost {
    AxisProblem* problem;
    bool operator()(double const* const* parameters, double* residuals) const {
        // Where the circuit has no standard parameters the solve meets a wall, not a failure
        // (which would end it with a message on standard error).
        if (!problem->misses(parameters[0], residuals)) std::fill(residuals, residuals + problem->targets.size(), 1e6);
        return true;
    }
};

struct Attempt {
    MachineCircuit circuit;
    double worstMiss = std::numeric_limits<double>::infinity();
    std::string worstName;
};

Attempt solveFrom(AxisProblem problem, const MachineCircuit& start) {
    const std::size_t m = problem.unknownCircuits.size();
    std::vector<double> x(2 * m);
    const AxisCircuitValues& s = problem.dAxis ? start.d : start.q;
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t k = std::size_t(problem.unknownCircuits[j]);
        x[2 * j] = s.leakage[k];
        x[2 * j + 1] = std::log(s.resistance[k]);
    }
    Attempt attempt;
    std::vector<double> atStart(problem.targets.size());
    // A start without standard parameters (a resistance not positive, a matrix not positive
    // definite) is no start.
    if (!problem.misses(x.data(), atStart.data())) return attempt;
    if (m > 0) {
        auto* cost = new ceres::DynamicNumericDiffCostFunction<AxisCost, ceres::CENTRAL>(new AxisCost{&problem});
        cost->AddParameterBlock(int(2 * m));
        cost->SetNumResiduals(int(problem.targets.size()));
        ceres::Problem least;
        least.AddResidualBlock(cost, nullptr, x.data());
        // One thread and a dense QR: the same datasheet gives the same bits.
        ceres::Solver::Options options;
        options.linear_solver_type = ceres::DENSE_QR;
        options.num_threads = 1;
        options.max_num_iterations = 300;
        options.function_tolerance = 1e-30;
        options.gradient_tolerance = 1e-30;
        options.parameter_tolerance = 1e-16;
        options.logging_type = ceres::SILENT;
        ceres::Solver::Summary summary;
        ceres::Solve(options, &least, &summary);
    }
    std::vector<double> residuals(problem.targets.size());
    if (!problem.misses(x.data(), residuals.data())) return attempt;
    attempt.circuit = problem.circuit;
    attempt.worstMiss = 0;
    for (std::size_t i = 0; i < residuals.size(); ++i)
        if (std::abs(residuals[i]) >= attempt.worstMiss) {
            attempt.worstMiss = std::abs(residuals[i]);
            attempt.worstName = problem.targets[i].name;
        }
    return attempt;
}

double distance(const AxisCircuitValues& a, const AxisCircuitValues& b, const std::vector<int>& circuits, double X) {
    double sum = 0;
    for (int k : circuits) {
        const std::size_t K = std::size_t(k);
        sum += std::abs(a.leakage[K] - b.leakage[K]) / X;
        const double ratio = a.resistance[K] / b.resistance[K];
        sum += ratio > 0 && std::isfinite(ratio) ? std::abs(std::log(ratio)) : 1e3;
    }
    return sum;
}

bool given(double value) { return !std::isnan(value); }

void requirePositive(double value, const std::string& name) {
    if (!(value > 0) || !std::isfinite(value))
        throw Error(name + " must be a positive number, not " + sixDigits(value));
}

// The given circuits of an axis, checked: each order given whole, reactances falling from order
// to order, and the exact time constants too (poles and zeros sorted). The classical ones are
// each circuit's own and may come in any order (data set 2's T'''d0 lies above its T''d0).
std::vector<int> givenCircuits(const GivenAxis& a, bool dAxis, int n, double Xl, double Xc, const std::string& XcName,
                               bool sorted) {
    const std::string xName = StandardName('X', dAxis, 0, false);
    if (!given(a.X)) throw Error("A value of " + xName + " is missing");
    requirePositive(a.X, xName);
    std::vector<int> circuits;
    double previousX = a.X;
    std::string previousXName = xName;
    double previousT0 = std::numeric_limits<double>::infinity(), previousT = previousT0;
    std::string previousT0Name, previousTName;
    for (int k = 0; k < 3; ++k) {
        const std::size_t K = std::size_t(k);
        const std::string X = StandardName('X', dAxis, k + 1, false);
        const std::string T0 = StandardName('T', dAxis, k + 1, true);
        const std::string T = StandardName('T', dAxis, k + 1, false);
        const bool any = given(a.Xk[K]) || given(a.Tk0[K]) || given(a.Tk[K]);
        if (!any) continue;
        if (k >= n)
            throw Error(X + " belongs to rotor circuit " + std::to_string(k + 1) + " of an axis, but model type " +
                        std::to_string(n) + " has " + std::to_string(n));
        if (!given(a.Xk[K])) throw Error("A value of " + X + " is missing (" + T0 + " or " + T + " is given)");
        if (!given(a.Tk0[K]) && !given(a.Tk[K])) throw Error("A value of " + T0 + " or " + T + " is missing");
        requirePositive(a.Xk[K], X);
        if (!(a.Xk[K] < previousX))
            throw Error(X + " must be below " + previousXName + " (" + sixDigits(previousX) + "), not " +
                        sixDigits(a.Xk[K]));
        if (given(a.Tk0[K])) {
            requirePositive(a.Tk0[K], T0);
            if (sorted && !(a.Tk0[K] < previousT0))
                throw Error(T0 + " must be below " + previousT0Name + " (" + sixDigits(previousT0) + "), not " +
                            sixDigits(a.Tk0[K]));
            previousT0 = a.Tk0[K], previousT0Name = T0;
        }
        if (given(a.Tk[K]) && !given(a.Tk0[K])) {
            requirePositive(a.Tk[K], T);
            if (sorted && !(a.Tk[K] < previousT))
                throw Error(T + " must be below " + previousTName + " (" + sixDigits(previousT) + "), not " +
                            sixDigits(a.Tk[K]));
            previousT = a.Tk[K], previousTName = T;
        }
        previousX = a.Xk[K], previousXName = X;
        circuits.push_back(k);
    }
    // The magnetising inductance X - Xl and the one behind the characteristic reactance must be
    // positive. X'' may lie below Xl: a negative leakage of a damper does that (data set 2's q axis).
    for (const auto& [value, name] : {std::pair{Xl, std::string("Xl")}, {Xc, XcName}})
        if (!(value < a.X))
            throw Error(name + " must be below " + xName + " (" + sixDigits(a.X) + "), not " + sixDigits(value));
    return circuits;
}

// The mutual leakage M that makes the characteristic reactance Xc: Xc - Xl = Lm M / (Lm + M).
double mutualOfCharacteristic(double Xc, double Xl, double Lm) {
    const double delta = Xc - Xl;
    return delta * Lm / (Lm - delta);
}

// The classical parameters in closed form, circuit after circuit: with circuits 1..k-1 ideal,
// circuit k adds its leakage l to s0, its self inductance left over by them, and
//     X(k) = X(k-1) - c^2 / (s0 + l),   T(k)0 = (s0 + l) / (omegaN R),
// c its coupling to the stator left over by them; so l = c^2/(X(k-1) - X(k)) - s0.
void classicalCircuits(MachineCircuit& circuit, bool dAxis, const GivenAxis& g, const std::vector<int>& circuits,
                       double omegaN) {
    AxisCircuitValues& a = dAxis ? circuit.d : circuit.q;
    const int n = circuit.modelType;
    for (const int k : circuits) {
        const std::size_t K = std::size_t(k);
        MachineCircuit upTo = circuit;
        upTo.modelType = k + 1;
        (dAxis ? upTo.d : upTo.q).leakage[K] = 0;
        const AxisCircuit axis = axisCircuitOf(upTo, dAxis);
        Eigen::MatrixXd L(k + 2, k + 2);
        for (int i = 0; i < k + 2; ++i)
            for (int j = 0; j < k + 2; ++j) L(i, j) = axis.L[std::size_t(i)][std::size_t(j)];
        double X = L(0, 0), c = L(0, k + 1), s0 = L(k + 1, k + 1);
        if (k > 0) {
            const Eigen::MatrixXd Lpp = L.block(1, 1, k, k);
            const Eigen::LDLT<Eigen::MatrixXd> ldlt(Lpp);
            const Eigen::VectorXd Lp0 = L.block(1, 0, k, 1), Lpk = L.block(1, k + 1, k, 1);
            X -= Lp0.dot(ldlt.solve(Lp0));
            c -= Lp0.dot(ldlt.solve(Lpk));
            s0 -= Lpk.dot(ldlt.solve(Lpk));
        }
        const double s = c * c / (X - g.Xk[K]);
        a.leakage[K] = s - s0;
        const double T0 = given(g.Tk0[K]) ? g.Tk0[K] : g.Tk[K] * X / g.Xk[K];
        a.resistance[K] = s / (omegaN * T0);
    }
    circuit.modelType = n;
}

// A datasheet may give both time constants of an order; the open-circuit one is met, the other
// must agree with the circuit within the 2 % of a rounded datasheet value.
void checkBothTimeConstants(const MachineCircuit& circuit, bool dAxis, const GivenAxis& g,
                            const std::vector<int>& circuits, int looseCount, StandardDefinition definition,
                            double omegaN) {
    const AxisStandardParameters p = StandardParametersOfCircuit(circuit, dAxis, definition, omegaN);
    for (std::size_t j = 0; j < circuits.size(); ++j) {
        const int k = circuits[j];
        const std::size_t K = std::size_t(k);
        if (!given(g.Tk0[K]) || !given(g.Tk[K])) continue;
        const std::size_t index = definition == StandardDefinition::Exact ? std::size_t(looseCount) + j : K;
        const double T = p.Tk[index];
        if (!(std::abs(T - g.Tk[K]) <= 0.02 * g.Tk[K]))
            throw Error(StandardName('T', dAxis, k + 1, false) + " = " + sixDigits(g.Tk[K]) + " does not belong to " +
                        StandardName('T', dAxis, k + 1, true) + " = " + sixDigits(g.Tk0[K]) +
                        " and the reactances, which give " + sixDigits(T) + "; give one of the two");
    }
}

void solveAxis(MachineCircuit& circuit, bool dAxis, const MachineStandardValues& values, double omegaN,
               const MachineCircuit& near) {
    const GivenAxis& g = dAxis ? values.d : values.q;
    const int n = circuit.modelType;
    const double givenXc = dAxis ? values.Xc : values.Xcq;
    const double Xc = given(givenXc) ? givenXc : values.Xl;
    const std::string XcName = !given(givenXc) ? "Xl" : dAxis ? "Xc" : "Xcq";
    const std::vector<int> circuits =
        givenCircuits(g, dAxis, n, values.Xl, Xc, XcName, values.definition == StandardDefinition::Exact);
    AxisCircuitValues& a = dAxis ? circuit.d : circuit.q;
    a.magnetising = g.X - values.Xl;
    a.mutual1 = mutualOfCharacteristic(Xc, values.Xl, a.magnetising);
    a.mutual2 = dAxis ? values.mutual2d : values.mutual2q;
    // Circuits of the model type that the datasheet leaves out: linked so loosely and so slow
    // that they change nothing the others are given by.
    int looseCount = 0;
    for (int k = 0; k < n; ++k)
        if (std::find(circuits.begin(), circuits.end(), k) == circuits.end()) {
            const std::size_t K = std::size_t(k);
            a.leakage[K] = 1000 * g.X;
            a.resistance[K] = ((a.magnetising + a.mutual1) + a.leakage[K]) / (omegaN * 1000);
            ++looseCount;
        }
    for (int k = n; k < 3; ++k) a.leakage[std::size_t(k)] = 0, a.resistance[std::size_t(k)] = 1;

    const std::string axisName = dAxis ? "d" : "q";
    auto refuseNegativeInductance = [&] {
        if (!positiveDefinite(circuit, dAxis))
            throw Error("No circuit realises the " + axisName +
                        "-axis standard parameters: the rotor circuits would need a negative inductance (the "
                        "inductance matrix of the axis is not positive definite)");
    };
    // The classical parameters name each circuit: one circuit realises them.
    if (values.definition == StandardDefinition::Classical) {
        classicalCircuits(circuit, dAxis, g, circuits, omegaN);
        refuseNegativeInductance();
        checkBothTimeConstants(circuit, dAxis, g, circuits, looseCount, values.definition, omegaN);
        return;
    }

    AxisProblem problem;
    problem.dAxis = dAxis;
    problem.definition = values.definition;
    problem.omegaN = omegaN;
    problem.unknownCircuits = circuits;
    problem.circuit = circuit;
    for (std::size_t j = 0; j < circuits.size(); ++j) {
        const int k = circuits[j];
        const std::size_t K = std::size_t(k);
        // The exact parameters come sorted by time constant; the loose circuits are the slowest.
        const int index = looseCount + int(j);
        problem.targets.push_back({Quantity::Reactance, index, g.Xk[K], StandardName('X', dAxis, k + 1, false)});
        if (given(g.Tk0[K]))
            problem.targets.push_back({Quantity::OpenCircuit, index, g.Tk0[K], StandardName('T', dAxis, k + 1, true)});
        else
            problem.targets.push_back({Quantity::ShortCircuit, index, g.Tk[K], StandardName('T', dAxis, k + 1, false)});
    }

    // Two starts: the exact values read as classical ones (near the exact circuit where the
    // circuits' time constants lie apart), and the table's present circuit.
    auto startFrom = [&](const AxisCircuitValues& from) {
        MachineCircuit start = circuit;
        AxisCircuitValues& to = dAxis ? start.d : start.q;
        for (const int k : circuits) {
            to.leakage[std::size_t(k)] = from.leakage[std::size_t(k)];
            to.resistance[std::size_t(k)] = from.resistance[std::size_t(k)];
        }
        return start;
    };
    MachineCircuit textbook = circuit;
    classicalCircuits(textbook, dAxis, g, circuits, omegaN);
    std::vector<MachineCircuit> starts = {startFrom(dAxis ? textbook.d : textbook.q)};
    const AxisCircuitValues& nearAxis = dAxis ? near.d : near.q;
    bool nearUsable = near.modelType == n;
    for (const int k : circuits)
        nearUsable = nearUsable && std::isfinite(nearAxis.leakage[std::size_t(k)]) &&
                     nearAxis.resistance[std::size_t(k)] > 0 && std::isfinite(nearAxis.resistance[std::size_t(k)]);
    if (nearUsable) starts.push_back(startFrom(nearAxis));

    std::optional<Attempt> best;
    Attempt closest;
    auto axisOf = [dAxis](const Attempt& held) -> const AxisCircuitValues& {
        return dAxis ? held.circuit.d : held.circuit.q;
    };
    for (const MachineCircuit& start : starts) {
        Attempt attempt = solveFrom(problem, start);
        if (attempt.worstMiss < closest.worstMiss) closest = attempt;
        if (!(attempt.worstMiss <= 1e-11)) continue;
        if (!best ||
            distance(axisOf(attempt), nearAxis, circuits, g.X) < distance(axisOf(*best), nearAxis, circuits, g.X))
            best = attempt;
    }
    if (!best) {
        const std::string miss = closest.worstName.empty()
                                     ? "no circuit with positive resistances comes near them"
                                     : "the nearest circuit with positive resistances misses " + closest.worstName +
                                           " by " + sixDigits(100 * closest.worstMiss) + " %";
        throw Error("No circuit realises the " + axisName + "-axis standard parameters (exact definition): " + miss +
                    "; check that they belong together, e.g. T'" + axisName + " < T'" + axisName +
                    "0 and the time constants of one axis not too close");
    }
    circuit = best->circuit;
    refuseNegativeInductance();
    checkBothTimeConstants(circuit, dAxis, g, circuits, looseCount, values.definition, omegaN);
}

}  // namespace

std::string StandardName(char kind, bool dAxis, int order, bool openCircuit) {
    std::string name(1, kind);
    name += std::string(std::size_t(order), '\'');
    name += dAxis ? 'd' : 'q';
    if (openCircuit) name += '0';
    return name;
}

AxisStandardParameters StandardParametersOfCircuit(const MachineCircuit& circuit, bool dAxis,
                                                   StandardDefinition definition, double omegaN) {
    const AxisCircuit axis = axisCircuitOf(circuit, dAxis);
    return definition == StandardDefinition::Exact ? ExactStandardParameters(axis, omegaN)
                                                   : ClassicalStandardParameters(axis, omegaN);
}

double CharacteristicReactance(const MachineCircuit& circuit, bool dAxis) {
    const AxisCircuitValues& a = dAxis ? circuit.d : circuit.q;
    return circuit.Ls + a.magnetising * a.mutual1 / (a.magnetising + a.mutual1);
}

MachineCircuit CircuitFromStandard(const MachineStandardValues& values, double omegaN, const MachineCircuit& near) {
    if (values.modelType < 1 || values.modelType > 3)
        throw Error("The model type must be 1, 2 or 3 rotor circuits per axis, not " +
                    std::to_string(values.modelType));
    if (!given(values.Xl)) throw Error("A value of Xl is missing");
    if (!(values.Xl >= 0) || !std::isfinite(values.Xl))
        throw Error("Xl must be 0 or more, not " + sixDigits(values.Xl));
    if (!(values.Ra >= 0) || !std::isfinite(values.Ra))
        throw Error("Ra must be 0 or more, not " + sixDigits(values.Ra));
    requirePositive(omegaN, "The rated angular frequency");
    MachineCircuit circuit;
    circuit.modelType = values.modelType;
    circuit.Ls = values.Xl;
    circuit.R = values.Ra;
    solveAxis(circuit, true, values, omegaN, near);
    solveAxis(circuit, false, values, omegaN, near);
    return circuit;
}

}  // namespace gentrans
