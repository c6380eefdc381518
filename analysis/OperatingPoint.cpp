/*
 * Finds the steady state from which a generator run can start, and judges its stability. A row of
 * model columns is reduced to the unknowns the model type uses, and a damped Newton search drives
 * their derivatives to zero from many starting guesses. Outside separate operation the guesses are
 * extended by a scan of the torque-angle curve, and a continuation carries a no-load solution up
 * to the full torque. The distinct solutions are ranked by control angle range, stability and
 * origin. The chosen one is then refined until the model's own step leaves it at rest, and a
 * failed search ends in an AnalysisError that names the likely cause.
 */
#include "analysis/OperatingPoint.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

#include <charconv>
#include "analysis/ModelEvaluation.h"
#include "core/ResultTable.h"
#include "model/ModelConstants.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

// Formats with six significant digits and independently of the locale, so messages keep a decimal
// point. to_chars writes no terminating zero, hence the string is built from the returned end
// pointer. Example: 314.159265 becomes 314.159.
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
        // The step is relative for large unknowns and absolute for small ones: z = 314 moves by
        // 3.14e-4, z = 0.01 by 1e-6. Without the lower bound of 1, an unknown at zero would get a
        // zero step and a division by zero.
        const double step = 1e-6 * std::max(std::abs(z(j)), 1.0);
        Eigen::VectorXd plus = z, minus = z;
        plus(j) += step;
        minus(j) -= step;
        // Divides by the distance actually stored between the two points, not by 2 * step, because
        // adding the step to a large z(j) rounds. Each column costs two calls of g.
        J.col(j) = (g(plus) - g(minus)) / (plus(j) - minus(j));
    }
    return J;
}

// An equation no unknown moves (its Jacobian row vanishes) is measured against unmovedScale_k where
// given, else against 1.
Eigen::VectorXd scalesOf(const Eigen::MatrixXd& J, const Eigen::VectorXd& z,
                         const Eigen::VectorXd* unmovedScale = nullptr) {
    Eigen::VectorXd size = z.cwiseAbs().cwiseMax(1.0);
    // The scale of equation k is the sum over j of |J_kj| max(|z_j|, 1), roughly how far F_k moves
    // when the unknowns change by their own size. Row (3, -0.5) at z = (2, 0.1) gives 3 * 2 + 0.5
    // * 1 = 6.5. A residual of 1e-12 of this scale therefore matches relative changes of about
    // 1e-12 in the unknowns, whatever the units of the equation.
    Eigen::VectorXd scale = J.cwiseAbs() * size;
    for (Eigen::Index k = 0; k < scale.size(); ++k)
        if (!(scale(k) > 0)) scale(k) = unmovedScale ? (*unmovedScale)(k) : 1.0;
    return scale;
}

double largestScaled(const Eigen::VectorXd& F, const Eigen::VectorXd& scale, Eigen::Index* where = nullptr) {
    double largest = 0;
    for (Eigen::Index k = 0; k < F.size(); ++k) {
        // A residual that is not finite counts as infinitely large, so it can never pass a
        // convergence test. When all residuals are zero, *where is left as the caller set it.
        const double value = std::isfinite(F(k)) ? std::abs(F(k)) / scale(k) : INFINITY;
        if (!(value <= largest)) {
            largest = value;
            if (where) *where = k;
        }
    }
    return largest;
}

// z is filled on failure too. scaledResidual and worst then tell how near the attempt came and
// which equation held it back; worst is a position in the residual vector, not a column number.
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
                    const Eigen::VectorXd* absoluteFloor = nullptr, const Eigen::VectorXd* unmovedScale = nullptr) {
    NewtonResult result;
    Eigen::VectorXd F = g(z);
    for (int iteration = 0; iteration < 60; ++iteration) {
        const Eigen::MatrixXd J = centralJacobian(g, z, equations);
        const Eigen::VectorXd scale = scalesOf(J, z, unmovedScale);
        // The floor enters the convergence test alone: an entry within its floor counts as zero
        // here, while the step and the line search below go on using the unaltered F.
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
        // The column-pivoted QR also handles more equations than unknowns, as in separate
        // operation, where the result is the least-squares step. A plain LU solve would need a
        // square, regular matrix.
        const Eigen::VectorXd dz = J.colPivHouseholderQr().solve(-F);
        const double before = F.cwiseQuotient(scale).norm();
        bool accepted = false;
        // Tries the full step and halves it up to 19 times (1, 0.5, ... about 1.9e-6) until the
        // scaled norm falls. Both norms use the scale of the current iterate, so they are
        // comparable. A trial with NaN or infinity is refused, which keeps z at the last point
        // where the model could be evaluated.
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
        // No fraction of the step lowers the residual, so a further iteration would repeat the
        // same Jacobian and the same step.
        if (!accepted) break;
    }
    result.z = z;
    return result;
}

// The columns whose derivatives must vanish. In the power system they equal the unknowns; in
// separate operation column 10 joins them without being an unknown, giving one equation more than
// unknowns. The insertion relies on the ascending order of ActiveStates.
std::vector<int> equationsOf(const ModelEvaluation& model) {
    std::vector<int> equations = ActiveStates(model);
    // The angle's derivative counts in separate operation too: a steady state has w = omegaS.
    if (model.separateWork()) equations.insert(std::upper_bound(equations.begin(), equations.end(), 10), 10);
    return equations;
}

// The inverse of picking unknowns out of a row: z(j) goes to column active[j], and the other
// columns keep the values of base. The output columns are thus stale until ConsistentDerivative
// refreshes them.
Vector rowOf(const Vector& base, const std::vector<int>& active, const Eigen::VectorXd& z) {
    Vector y = base;
    for (std::size_t j = 0; j < active.size(); ++j)
        y[static_cast<std::size_t>(active[j])] = z(static_cast<Eigen::Index>(j));
    return y;
}

// The terminal voltage in separate operation with the regulator at full field (alfa = beta = 0):
// the steady state of the windings alone. Not a number when it cannot be found.
double fullFieldVoltage(const ModelEvaluation& model) {
    std::vector<int> unknowns;
    for (int k : ActiveStates(model))
        if (k != 11 && k != 12) unknowns.push_back(k);
    // Columns 11 and 12 are fixed at zero here and left out of the unknowns, so the regulator
    // cannot react. The remaining system is square, because the angle's derivative is not asked
    // for.
    Vector base = model.defaultStart();
    base[11] = 0.0;
    base[12] = 0.0;
    const Residual g = [&](const Eigen::VectorXd& z) {
        Vector row = rowOf(base, unknowns, z);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(z.size());
        for (std::size_t k = 0; k < unknowns.size(); ++k)
            F(static_cast<Eigen::Index>(k)) = r[static_cast<std::size_t>(unknowns[k])];
        return F;
    };
    Eigen::VectorXd z(static_cast<Eigen::Index>(unknowns.size()));
    for (std::size_t j = 0; j < unknowns.size(); ++j)
        z(static_cast<Eigen::Index>(j)) = base[static_cast<std::size_t>(unknowns[j])];
    const NewtonResult result = newton(g, z, z.size(), 1e-12);
    if (!result.converged) return NAN;
    // The solution holds just the unknowns, so the row is rebuilt and passed through
    // ConsistentDerivative again, which writes the terminal voltage into column 15.
    Vector row = rowOf(base, unknowns, result.z);
    ConsistentDerivative(model, row);
    return row[15];
}

}  // namespace

// Lists the columns the search may change, in ascending order; equationsOf depends on that order.
// Type 1 in the power system gives 1, 2, 5, 6, 9, 10, 11, 12; type 2 adds 3 and 7, type 3 also 4
// and 8. In separate operation column 10 is dropped.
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

// Returns the derivatives of row y and, as a side effect, sets its time to zero and its columns 13
// to 18 to outputs that fit its states. Callers that need a voltage, power or torque read it from
// y after this call, so any later change to a state calls for another one.
Vector ConsistentDerivative(const ModelEvaluation& model, Vector& y) {
    Vector r(ResultColumnCount, 0.0);
    y[0] = 0.0;
    model.evaluate(0.0, y.data(), r.data());
    // evaluate puts the outputs into r, while the derivatives may read those stored in y. Copying
    // them over and evaluating again removes the influence of whatever outputs the incoming row
    // carried; without this the residual would depend on more than the unknowns.
    for (int k = 13; k <= 18; ++k) y[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k)];
    model.evaluate(0.0, y.data(), r.data());
    if (model.constants().Lt != 0.0) {
        // The terminal voltage depends on the current derivatives, which the first pass formed
        // from the stored voltages of the incoming row: one more pass makes it this row's own.
        for (int k = 13; k <= 18; ++k) y[static_cast<std::size_t>(k)] = r[static_cast<std::size_t>(k)];
        model.evaluate(0.0, y.data(), r.data());
    }
    // The limiter on beta acts on the stored row; the search sees the unlimited lag so that it
    // can cross the limit, and the solution is judged against the limit afterwards.
    if (y[12] > HalfPi || !(y[12] >= 0)) r[12] = -(y[12] - y[11]) / model.constants().Tw2;
    return r;
}

// The result has one entry per equation in the order of equationsOf, not one per column, and in
// separate operation it is one longer than the list of active states. An equation that no unknown
// moves gets the scale 1.
std::vector<double> DerivativeScales(const ModelEvaluation& model, const Vector& y) {
    const std::vector<int> active = ActiveStates(model);
    const std::vector<int> equations = equationsOf(model);
    Eigen::VectorXd z(static_cast<Eigen::Index>(active.size()));
    for (std::size_t j = 0; j < active.size(); ++j)
        z(static_cast<Eigen::Index>(j)) = y[static_cast<std::size_t>(active[j])];
    const Residual g = [&](const Eigen::VectorXd& zz) {
        Vector row = rowOf(y, active, zz);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(static_cast<Eigen::Index>(equations.size()));
        for (std::size_t k = 0; k < equations.size(); ++k)
            F(static_cast<Eigen::Index>(k)) = r[static_cast<std::size_t>(equations[k])];
        return F;
    };
    const Eigen::VectorXd scale = scalesOf(centralJacobian(g, z, static_cast<Eigen::Index>(equations.size())), z);
    return std::vector<double>(scale.data(), scale.data() + scale.size());
}

// Linearises the model at y and returns the greatest real part among the eigenvalues of the state
// matrix. The equations are the active states themselves, which keeps the matrix square in
// separate operation too. Where no eigenvalues can be had the result is INFINITY, so the
// comparison with UnstableRealPart counts the point as not stable.
double LargestRealPart(const ModelEvaluation& model, const Vector& y) {
    const std::vector<int> states = ActiveStates(model);
    Eigen::VectorXd z(static_cast<Eigen::Index>(states.size()));
    for (std::size_t j = 0; j < states.size(); ++j)
        z(static_cast<Eigen::Index>(j)) = y[static_cast<std::size_t>(states[j])];
    const Residual g = [&](const Eigen::VectorXd& zz) {
        Vector row = rowOf(y, states, zz);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(zz.size());
        for (std::size_t k = 0; k < states.size(); ++k)
            F(static_cast<Eigen::Index>(k)) = r[static_cast<std::size_t>(states[k])];
        return F;
    };
    const Eigen::MatrixXd A = centralJacobian(g, z, z.size());
    if (!A.allFinite()) return INFINITY;
    Eigen::EigenSolver<Eigen::MatrixXd> solver(A, false);
    if (solver.info() != Eigen::Success) return INFINITY;
    return solver.eigenvalues().real().maxCoeff();
}

// Works in stages that build on each other: collect starts, solve at full torque, follow the
// no-load solution up to full torque, rate and choose, then refine for the step. Throws
// AnalysisError when no solution within the control angle range is found, or when the step has no
// fixed point nearby.
OperatingPoint FindOperatingPoint(const ModelEvaluation& model) {
    const ModelConstantsRecord& c = model.constants();
    // In separate operation the derivatives of speed and angle must vanish together, and a nonzero
    // Tmr makes them ask for different speeds. The least-squares search could then only settle on
    // a compromise, so this case ends before any solving.
    if (c.separateWork && c.Tmr != 0) {
        const double w = c.omegaS - c.Tmr * c.torqueBase * c.p / c.D;
        throw AnalysisError("No steady state in separate operation: without stator current the torque Tmr = " +
                            number(c.Tmr) + " is balanced only at w = " + number(w) +
                            " rad/s, while a steady angle needs w = omegaS = " + number(c.omegaS) +
                            " rad/s. What to change: Tmr = 0 (column 22) for separate work or \"work in power "
                            "system\" which holds the speed at the system's");
    }
    const std::vector<int> active = ActiveStates(model);
    const std::vector<int> equations = equationsOf(model);
    const Eigen::Index n = static_cast<Eigen::Index>(active.size());
    const Eigen::Index m = static_cast<Eigen::Index>(equations.size());
    const Vector start = model.defaultStart();
    // A position within the residual vector, not a column number: 4 for model type 1, 8 for type
    // 3.
    const Eigen::Index speedEquation =
        static_cast<Eigen::Index>(std::find(equations.begin(), equations.end(), 9) - equations.begin());

    // The share s of the mechanical torque: the continuation from no load (s = 0) adds
    // (1 - s) Tmr back to the equation of motion; at s = 1 the residual is the model's own.
    double share = 1.0;
    const double torqueTerm = c.Tmr * c.torqueBase * RotorFactor(c);
    // share is captured by reference, so assigning it changes the equations the next newton call
    // solves. Each stage that lowers it has to put it back to 1 before a later stage relies on the
    // model's own torque.
    const Residual g = [&](const Eigen::VectorXd& z) {
        Vector row = rowOf(start, active, z);
        const Vector r = ConsistentDerivative(model, row);
        Eigen::VectorXd F(m);
        for (Eigen::Index k = 0; k < m; ++k) F(k) = r[static_cast<std::size_t>(equations[static_cast<std::size_t>(k)])];
        // With Tmr = -0.8 and share = 0.25 this gives back three quarters of the torque term,
        // which leaves the machine loaded as with -0.2.
        if (share != 1.0) F(speedEquation) += (1.0 - share) * torqueTerm;
        return F;
    };
    // Both control angles get the same value, because the lag between them is at rest when they
    // are equal. In separate operation delta is not among the active columns and has no effect on
    // z.
    auto initial = [&](double delta, double controlAngle) {
        Vector y = start;
        y[10] = delta;
        y[11] = controlAngle;
        y[12] = controlAngle;
        Eigen::VectorXd z(n);
        for (Eigen::Index j = 0; j < n; ++j) z(j) = y[static_cast<std::size_t>(active[static_cast<std::size_t>(j)])];
        return z;
    };
    // In separate operation column 10 is not found and this equals n, an index the loop in same
    // never reaches; all unknowns are then compared plainly.
    const Eigen::Index deltaIndex =
        static_cast<Eigen::Index>(std::find(active.begin(), active.end(), 10) - active.begin());
    auto same = [&](const Eigen::VectorXd& a, const Eigen::VectorXd& b) {
        for (Eigen::Index j = 0; j < n; ++j) {
            // Angles a whole turn apart are the same state: 3.14 and -3.1431853 differ by 2 pi,
            // and the remainder is about zero. Without it one equilibrium could be listed twice.
            const double difference = j == deltaIndex ? std::remainder(a(j) - b(j), 2 * Pi) : a(j) - b(j);
            if (!(std::abs(difference) <= 1e-6 * std::max(std::abs(a(j)), 1.0))) return false;
        }
        return true;
    };
    // The guesses tried first, in the order that decided the operating point before the search
    // went on to the full turn, so that a point found there keeps its every bit.
    const std::vector<std::pair<double, double>> firstGuesses = {{0.0, HalfPi}, {0.0, 0.0},  {0.0, 0.75}, {-0.5, 0.75},
                                                                 {0.5, 0.75},   {-1.0, 0.0}, {1.0, 0.0}};
    std::vector<Eigen::VectorXd> firstStarts, scanStarts, noLoadStarts;
    for (const auto& [delta, angle] : firstGuesses) firstStarts.push_back(initial(delta, angle));
    double smallestTorque = INFINITY, largestTorque = -INFINITY;  // along the torque-angle curve
    if (model.separateWork()) {
        // The ends 0 and pi/2 are already among the first guesses, so the scan fills in the seven
        // angles between them, from pi/16 to 7 pi/16.
        for (int k = 1; k < 8; ++k) scanStarts.push_back(initial(0.0, HalfPi * k / 8));
    } else {
        // The torque-angle curve: the windings and the regulator in steady state at w = omegaS
        // with delta held, over a full turn in 5 degree steps, each solve from its neighbour.
        // Where the electrical torque crosses Tmr (or 0, at no load) lies an equilibrium.
        std::vector<Eigen::Index> held;
        // held stores positions within active, not column numbers. These are the unknowns of the
        // reduced solve; speed and delta are left out of it and supplied by fullOf.
        for (Eigen::Index j = 0; j < n; ++j)
            if (active[static_cast<std::size_t>(j)] != 9 && active[static_cast<std::size_t>(j)] != 10)
                held.push_back(j);
        const Eigen::Index r = static_cast<Eigen::Index>(held.size());
        double heldDelta = 0;
        auto fullOf = [&](const Eigen::VectorXd& reduced, double delta) {
            Eigen::VectorXd z = initial(delta, 0.0);
            for (Eigen::Index j = 0; j < r; ++j) z(held[static_cast<std::size_t>(j)]) = reduced(j);
            return z;
        };
        // One equation for each reduced unknown, so the system is square. The equation of motion
        // is not among them: the torques need not balance at the held delta, and the torque found
        // there is a point on the curve. heldDelta is read by reference and must be set before
        // each solve.
        const Residual reducedResidual = [&](const Eigen::VectorXd& reduced) {
            Vector row = rowOf(start, active, fullOf(reduced, heldDelta));
            const Vector derivative = ConsistentDerivative(model, row);
            Eigen::VectorXd F(r);
            for (Eigen::Index j = 0; j < r; ++j)
                F(j) = derivative[static_cast<std::size_t>(
                    active[static_cast<std::size_t>(held[static_cast<std::size_t>(j)])])];
            return F;
        };
        auto torqueAt = [&](const Eigen::VectorXd& reduced, double delta) {
            Vector row = rowOf(start, active, fullOf(reduced, delta));
            ConsistentDerivative(model, row);
            return row[18];
        };
        // 72 steps make 73 points: index 36 is delta = 0, while 0 and 72 are -pi and pi, the same
        // angle stored at both ends so that the intervals cover the whole turn.
        constexpr int Steps = 72;
        struct CurvePoint {
            bool converged = false;
            Eigen::VectorXd reduced;
            double torque = 0;
        };
        std::vector<CurvePoint> curve(Steps + 1);
        Eigen::VectorXd defaultReduced(r);
        for (Eigen::Index j = 0; j < r; ++j) defaultReduced(j) = initial(0.0, 0.75)(held[static_cast<std::size_t>(j)]);
        for (int direction : {1, -1}) {
            Eigen::VectorXd previous = defaultReduced;
            // One pass runs from delta = 0 up to pi, the other from -5 degrees down to -pi.
            // Starting both near zero keeps each solve close to a neighbour already solved.
            for (int i = direction > 0 ? Steps / 2 : Steps / 2 - 1; i >= 0 && i <= Steps; i += direction) {
                heldDelta = -Pi + 2 * Pi * i / Steps;
                NewtonResult solved = newton(reducedResidual, previous, r, 1e-12);
                // If the neighbour leads nowhere, the default guess gets a try. If that fails too,
                // the point stays marked as not converged and previous keeps the last good
                // solution for the next angle.
                if (!solved.converged) solved = newton(reducedResidual, defaultReduced, r, 1e-12);
                if (!solved.converged) continue;
                previous = solved.z;
                curve[static_cast<std::size_t>(i)] = {true, solved.z, torqueAt(solved.z, heldDelta)};
                smallestTorque = std::min(smallestTorque, curve[static_cast<std::size_t>(i)].torque);
                largestTorque = std::max(largestTorque, curve[static_cast<std::size_t>(i)].torque);
            }
        }
        for (int i = 0; i < Steps; ++i) {
            const CurvePoint& left = curve[static_cast<std::size_t>(i)];
            const CurvePoint& right = curve[static_cast<std::size_t>(i + 1)];
            if (!left.converged || !right.converged) continue;
            const double delta0 = -Pi + 2 * Pi * i / Steps, delta1 = -Pi + 2 * Pi * (i + 1) / Steps;
            for (const auto& [target, starts] : {std::pair{c.Tmr, &scanStarts}, std::pair{0.0, &noLoadStarts}}) {
                const double a = left.torque - target, b = right.torque - target;
                // Equal signs mean no crossing in this interval. The second test excludes a = b =
                // 0, where the interpolation would divide zero by zero.
                if (a * b > 0 || a == b) continue;
                // Linear interpolation to the crossing. With torques 0.5 and 0.9 and target 0.6, a
                // = -0.1, b = 0.3 and t = 0.25, so the start lies 1.25 degrees past the left
                // point. It is merely a guess, which the full residual g then corrects.
                const double t = a / (a - b);
                starts->push_back(
                    fullOf(left.reduced + t * (right.reduced - left.reduced), delta0 + t * (delta1 - delta0)));
            }
        }
    }

    // Every distinct solution of the current residual from the given starts.
    NewtonResult closest;
    auto solveFrom = [&](const std::vector<Eigen::VectorXd>& starts, std::vector<NewtonResult>& found) {
        for (const Eigen::VectorXd& z0 : starts) {
            NewtonResult attempt = newton(g, z0, m, 1e-12);
            if (!attempt.converged) {
                // Keeps the failed attempt that came nearest, for the final error message. The
                // size test lets the first failure in even when its residual is infinite.
                if (attempt.scaledResidual < closest.scaledResidual || closest.z.size() == 0) closest = attempt;
                continue;
            }
            bool known = false;
            for (const NewtonResult& other : found) known = known || same(other.z, attempt.z);
            if (!known) found.push_back(attempt);
        }
    };
    std::vector<NewtonResult> solutions;
    // share is still 1 here, so these are equilibria at the full torque. The order matters: a
    // duplicate is dropped in favour of the earlier solution, and the choice below takes the
    // lowest index among equals.
    solveFrom(firstStarts, solutions);
    solveFrom(scanStarts, solutions);

    auto rowFor = [&](const Eigen::VectorXd& z) {
        Vector y = rowOf(start, active, z);
        if (!model.separateWork()) y[10] = std::remainder(y[10], 2 * Pi);
        ConsistentDerivative(model, y);
        return y;
    };
    // The margin of 1e-9 admits a solution that sits on a limit and misses it by rounding; the
    // chosen row is clamped to the exact range later.
    auto inRange = [](const Vector& y) { return !(y[12] < -1e-9 || y[12] > HalfPi + 1e-9); };

    // The continuation from the stable no-load point nearest delta = 0.
    std::optional<NewtonResult> fromNoLoad;
    double largestShare = 0;  // of Tmr the continuation carried
    bool noLoadFound = false;
    if (!model.separateWork()) {
        std::vector<NewtonResult> noLoad;
        if (c.Tmr != 0) {
            // Solves without mechanical torque. With Tmr = 0 the solutions already found are the
            // no-load ones, and the copy in the other branch keeps origin valid when solutions
            // grows below.
            share = 0.0;
            solveFrom(firstStarts, noLoad);
            solveFrom(noLoadStarts, noLoad);
        } else {
            noLoad = solutions;
        }
        // Stability does not depend on Tmr: it only shifts the equation of motion. Of the stable
        // no-load points the one nearest delta = 0 starts the continuation; a saturated machine
        // may have two close by, one on either side: then the one on the side the torque drives
        // delta (negative, as a generator is driven, at no load).
        const double side = c.Tmr > 0 ? 1.0 : -1.0;
        // The wrong side costs 0.05 rad. For Tmr > 0, delta = 0.04 counts 0.04 and delta = -0.01
        // counts 0.06, so the first wins; against delta = 0.07 the second would win.
        auto distance = [&](double delta) { return std::abs(delta) + (delta * side < 0 ? 0.05 : 0.0); };
        const NewtonResult* origin = nullptr;
        bool originStable = false;
        double originDistance = INFINITY;
        for (const NewtonResult& candidate : noLoad) {
            const Vector y = rowFor(candidate.z);
            if (!inRange(y)) continue;
            const bool stable = LargestRealPart(model, y) < UnstableRealPart;
            const bool nearer = distance(y[10]) < originDistance;
            // A stable point displaces an unstable one at any distance; between two of equal
            // stability the nearer one wins. An unstable origin is thus used when no stable one is
            // in range.
            if ((stable && !originStable) || (stable == originStable && nearer)) {
                origin = &candidate;
                originStable = stable;
                originDistance = distance(y[10]);
            }
        }
        noLoadFound = origin != nullptr;
        if (origin) {
            Eigen::VectorXd z = origin->z;
            double reached = 0.0, step = 0.125;
            NewtonResult last = *origin;
            // Raises the torque in steps of at most 1/8, so a smooth path takes eight solves. A
            // failure halves the step, a success doubles it again, and the path is given up once
            // the step falls below 1/4096. reached becomes exactly 1 through the min, which the
            // equality test below needs.
            while (reached < 1.0 && step >= 1.0 / 4096) {
                share = std::min(1.0, reached + step);
                const NewtonResult attempt = newton(g, z, m, 1e-12);
                // Convergence alone is not enough: Newton may land on another branch of
                // equilibria. A move of delta by 0.5 rad or more is refused and retried with a
                // smaller step, so that the path stays on the branch it started from.
                if (attempt.converged &&
                    std::abs(std::remainder(attempt.z(deltaIndex) - z(deltaIndex), 2 * Pi)) < 0.5) {
                    z = attempt.z;
                    reached = share;
                    last = attempt;
                    step = std::min(2 * step, 0.125);
                } else {
                    step /= 2;
                }
            }
            share = 1.0;
            largestShare = reached;
            if (reached == 1.0) {
                bool known = false;
                // If the end of the path is already known, that solution is marked and no
                // duplicate is added; otherwise the continuation has found an equilibrium the
                // direct starts missed.
                for (const NewtonResult& other : solutions)
                    if (same(other.z, last.z)) {
                        fromNoLoad = other;
                        known = true;
                    }
                if (!known) {
                    solutions.push_back(last);
                    fromNoLoad = last;
                }
            }
        }
        share = 1.0;
    }

    OperatingPoint point;
    // equilibria gets one entry per solution in the same order. The chosen index is later used on
    // both lists, so neither may be sorted or filtered alone.
    for (const NewtonResult& solution : solutions) {
        Equilibrium equilibrium;
        equilibrium.state = rowFor(solution.z);
        equilibrium.controlAngleInRange = inRange(equilibrium.state);
        equilibrium.largestRealPart = LargestRealPart(model, equilibrium.state);
        equilibrium.stable = equilibrium.largestRealPart < UnstableRealPart;
        equilibrium.fromNoLoad = fromNoLoad && same(fromNoLoad->z, solution.z);
        point.equilibria.push_back(std::move(equilibrium));
    }
    const std::vector<Equilibrium>& found = point.equilibria;
    std::optional<std::size_t> chosen;
    // Takes the first in-range candidate that fits, and does nothing once a choice is made. The
    // four calls below therefore form a falling order of preference, the last accepting any point
    // in range.
    auto pick = [&](auto accept) {
        for (std::size_t i = 0; i < found.size() && !chosen; ++i)
            if (found[i].controlAngleInRange && accept(found[i])) chosen = i;
    };
    pick([](const Equilibrium& e) { return e.stable && e.fromNoLoad; });
    pick([](const Equilibrium& e) { return e.stable; });
    pick([](const Equilibrium& e) { return e.fromNoLoad; });
    pick([](const Equilibrium&) { return true; });

    // The causes are tested from the most specific to the most general, and each throws. An
    // earlier test that cannot decide, such as a full-field voltage that is not a number, falls
    // through to the next.
    if (!chosen) {
        if (model.separateWork()) {
            const double full = fullFieldVoltage(model);
            if (std::isfinite(full) && full < c.Ug_zad_r)
                throw AnalysisError("No operating point: full field (beta = 0) gives U = " + number(full) +
                                    ", below the reference Ug_zad_r = " + number(c.Ug_zad_r) +
                                    ". What to change: a reference Ug_zad_r (column 57) below " + number(full) +
                                    " or a larger field factor kF (column 51)");
        }
        // The last pick accepts any point in range, so solutions without a choice mean that all of
        // them lie outside the control angle's limits.
        if (!found.empty()) {
            const Vector& y = found.front().state;
            throw AnalysisError("No operating point within the range of the control angle: beta would be " +
                                number(y[12]) +
                                " rad, outside 0 to pi/2 (the regulator would need alfa = " + number(y[11]) +
                                " rad). What to change: a reference voltage Ug_zad_r (column 57) nearer 1; a smaller "
                                "load torque Tmr (column 22) or a larger field factor kF (column 51)");
        }
        const double pullOut = c.Tmr > 0 ? largestTorque : smallestTorque;
        // The extremes stay infinite when no point of the curve was solved, and the test is then
        // skipped. Example: Tmr = 2.5 with a largest torque of 1.8 is reported as beyond pull-out.
        if (std::isfinite(pullOut) && std::abs(c.Tmr) > std::abs(pullOut) && pullOut * c.Tmr >= 0)
            throw AnalysisError("No operating point: the torque Tmr = " + number(c.Tmr) +
                                " lies beyond the pull-out torque; the largest torque this machine carries at this "
                                "excitation is about " +
                                number(pullOut) +
                                ". What to change: a smaller load torque Tmr (column 22) than that; more field (kF in "
                                "column 51) or a larger regulator gain K (column 52)");
        if (noLoadFound && largestShare < 1.0)
            throw AnalysisError(
                "No operating point: the torque Tmr = " + number(c.Tmr) +
                " lies beyond the torque the machine carries from no load at this excitation, about " +
                number(largestShare * c.Tmr) +
                ". What to change: a smaller load torque Tmr (column 22) than that or more field (kF in "
                "column 51)");
        // worst is a position in the equations, so it is translated to a column number before the
        // name is looked up.
        const int state = equations[static_cast<std::size_t>(closest.worst)];
        std::string message = "No operating point found: Newton's method did not converge (the derivative of " +
                              std::string(ResultColumnNames[static_cast<std::size_t>(state)]) + " stays at " +
                              number(closest.scaledResidual) + " of its scale)";
        if (state == 9 || state == 10)
            message += "; the machine may not carry the torque Tmr = " + number(c.Tmr) +
                       " at the excitation the regulator allows";
        throw AnalysisError(message);
    }
    point.chosen = *chosen;
    point.stable = found[*chosen].stable;
    point.largestRealPart = found[*chosen].largestRealPart;
    const NewtonResult& best = solutions[*chosen];

    point.iterations = best.iterations;
    point.largestScaledDerivative = best.scaledResidual;
    Vector y = rowOf(start, active, best.z);
    if (!model.separateWork()) y[10] = std::remainder(y[10], 2 * Pi);
    // The order matters: the angle is wrapped and clamped first, then the outputs are recomputed,
    // so that voltage, powers and torque read below belong to the final row.
    y[12] = std::clamp(y[12], 0.0, HalfPi);
    ConsistentDerivative(model, y);
    point.state = y;

    // Proportional to the cosine of beta and to the speed: beta = 0 gives the full voltage, pi/3
    // half of it and pi/2 practically none.
    point.fieldVoltage = (((((c.Iwn * c.cw) * c.ksi) * c.kF) * std::cos(y[12])) * y[9]) / c.omegaN / c.Ub;
    point.activePower = y[17];
    point.reactivePower = (y[13] * y[5] - y[14] * y[1]) / 3.0;
    point.terminalVoltage = y[15];
    for (int k : active) {
        const std::size_t K = static_cast<std::size_t>(k);
        // Relative for large entries and absolute below 1: a speed of 314 against 300 counts 14 /
        // 314 = 0.045, an entry of 0.5 against 0.2 counts 0.3.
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
    // For a speed of 314 the floor is 8 * 2.22e-16 * 314, about 5.6e-13; entries below 1 in size
    // get 1.8e-15. The difference of two nearly equal numbers cannot be expected to come out
    // smaller.
    for (Eigen::Index k = 0; k < m; ++k)
        floor(k) = 8 * 2.220446049250313e-16 *
                   std::max(std::abs(y[static_cast<std::size_t>(equations[static_cast<std::size_t>(k)])]), 1.0);
    // Where no unknown moves an entry's step by a rounding (the test bench's huge inertia holds w),
    // the step is still when it moves the entry by less than 1e-12 of itself.
    Eigen::VectorXd entrySize(m);
    for (Eigen::Index k = 0; k < m; ++k)
        entrySize(k) = std::max(std::abs(y[static_cast<std::size_t>(equations[static_cast<std::size_t>(k)])]), 1.0);
    const NewtonResult fixed = newton(stepResidual, z0, m, 1e-12, &floor, &entrySize);
    if (!fixed.converged)
        throw AnalysisError(
            "The run's step has no fixed point near the operating point (the step of " +
            std::string(ResultColumnNames[static_cast<std::size_t>(equations[static_cast<std::size_t>(fixed.worst)])]) +
            " stays at " + number(fixed.scaledResidual) + " of its scale)");
    // Uses y as the base, so the inactive columns match the operating point. The refined angle may
    // again lie slightly past a limit, hence the second clamp, followed by fresh outputs.
    Vector runStart = rowOf(y, active, fixed.z);
    runStart[12] = std::clamp(runStart[12], 0.0, HalfPi);
    ConsistentDerivative(model, runStart);
    point.runStart = runStart;
    // Keeps the largest relative shift between the zero of the derivatives and the fixed point of
    // the step, measured as for the default start above.
    for (int k : active) {
        const std::size_t K = static_cast<std::size_t>(k);
        point.runStartOffset =
            std::max(point.runStartOffset, std::abs(runStart[K] - y[K]) / std::max(std::abs(y[K]), 1.0));
    }
    return point;
}

}  // namespace gentrans
