/*
 * Linearises the generator model about an operating point and turns the Jacobian into modes with
 * frequency, damping and participation. AnalyseSmallSignal differentiates numerically in either
 * case, prefers the hand-derived matrix where its assumptions hold, and records how far two
 * Jacobians differ. Matrices, names and participations share one index, the position in the list
 * from ActiveStates, while that list itself holds entry numbers of the state row. EigenvalueLocus
 * repeats the analysis over a series of parameter values. FitDampedOscillation works from samples
 * alone, without a model, so that a computed mode can be compared with a run.
 */
#include "analysis/SmallSignal.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/ModelEvaluation.h"
#include "core/ResultTable.h"
#include "model/ModelConstants.h"
#include "model/NumberText.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

// Writes z into a copy of the base row and reads back the derivatives of the same entries, so F(k)
// belongs to the state in z(k). Entries outside `states` keep their base value, which makes
// inactive states constants of the linear model.
Eigen::VectorXd derivativeAt(const ModelEvaluation& model, const Vector& base, const std::vector<int>& states,
                             const Eigen::VectorXd& z) {
    Vector y = base;
    for (std::size_t j = 0; j < states.size(); ++j)
        y[static_cast<std::size_t>(states[j])] = z(static_cast<Eigen::Index>(j));
    const Vector r = ConsistentDerivative(model, y);
    Eigen::VectorXd F(z.size());
    for (std::size_t k = 0; k < states.size(); ++k)
        F(static_cast<Eigen::Index>(k)) = r[static_cast<std::size_t>(states[k])];
    return F;
}

// Fills the Jacobian column by column, two model evaluations per state. Stepping to both sides
// cancels the second-order term, so the truncation error falls with the square of the step.
Eigen::MatrixXd centralDifferences(const ModelEvaluation& model, const Vector& base, const std::vector<int>& states,
                                   double relativeStep) {
    const Eigen::Index n = static_cast<Eigen::Index>(states.size());
    Eigen::VectorXd z(n);
    for (Eigen::Index j = 0; j < n; ++j) z(j) = base[static_cast<std::size_t>(states[static_cast<std::size_t>(j)])];
    Eigen::MatrixXd A(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        // The floor of 1 keeps the step from vanishing for a state at or near zero: with 1e-6, a
        // state of 0.2 moves by 1e-6 and one of 314 by 3.14e-4.
        const double step = relativeStep * std::max(std::abs(z(j)), 1.0);
        Eigen::VectorXd plus = z, minus = z;
        plus(j) += step;
        minus(j) -= step;
        // The divisor is the distance between the two rounded points, not 2 * step, so rounding in
        // the additions above does not enter the quotient.
        A.col(j) =
            (derivativeAt(model, base, states, plus) - derivativeAt(model, base, states, minus)) / (plus(j) - minus(j));
    }
    return A;
}

// The linear model on the power system, differentiated by hand over the full state 1..12
// (index k - 1 for entry k). With consistent outputs ud = -Us sin(delta)/Ub and
// uq = Us cos(delta)/Ub, U does not depend on the state, and IU stays at the row's value.
Eigen::MatrixXd analyticLinearGridJacobian(const ModelEvaluation& model, const Vector& y) {
    const ModelConstantsRecord& c = model.constants();
    const Matrix& Md = model.inverseLD();
    const Matrix& Mq = model.inverseLQ();
    const double Id = y[1], Iq = y[5], w = y[9], delta = y[10], beta = y[12];
    const double psiD = Id * (c.Lad + c.Ls) + c.Lad * ((y[2] + y[3]) + y[4]);
    const double psiQ = Iq * (c.Laq + c.Ls) + c.Laq * ((y[6] + y[7]) + y[8]);
    const double fieldFactor = ((c.Iwn * c.cw) * c.ksi) * c.kF;
    // Zero-based rows and columns of J, each one less than the entry in the state row.
    // AnalyseSmallSignal subtracts the same 1 when it picks from J, so the two must change
    // together.
    enum { id = 0, f = 1, d1 = 2, d2 = 3, iq = 4, q1 = 5, q2 = 6, q3 = 7, sw = 8, sd = 9, sa = 10, sb = 11 };

    // Derivatives of the voltages driving the four d-axis circuits: one row per circuit, one
    // column per state. The speed voltage (w / omegaN) psiQ is a product, so it fills the
    // q-current columns as well as the w column.
    Eigen::MatrixXd dvd = Eigen::MatrixXd::Zero(4, 12);
    dvd(0, id) = -c.R;
    dvd(0, iq) = (w / c.omegaN) * (c.Laq + c.Ls);
    for (int k : {q1, q2, q3}) dvd(0, k) = (w / c.omegaN) * c.Laq;
    dvd(0, sw) = psiQ / c.omegaN;
    dvd(0, sd) = -c.Us * std::cos(delta) / c.Ub;
    dvd(1, f) = -c.Rf;
    // The field voltage varies as w cos(beta), hence a cosine in the w column and minus w times a
    // sine in the beta column.
    dvd(1, sw) = fieldFactor * std::cos(beta) / c.omegaN / c.Ub;
    dvd(1, sb) = -fieldFactor * std::sin(beta) * w / c.omegaN / c.Ub;
    dvd(2, d1) = -c.RD1;
    dvd(3, d2) = -c.RD2;

    Eigen::MatrixXd dvq = Eigen::MatrixXd::Zero(4, 12);
    dvq(0, iq) = -c.R;
    // The speed voltage of this axis is -(w / omegaN) psiD, so its signs are opposite to those of
    // the d axis.
    dvq(0, id) = -(w / c.omegaN) * (c.Lad + c.Ls);
    for (int k : {f, d1, d2}) dvq(0, k) = -(w / c.omegaN) * c.Lad;
    dvq(0, sw) = -psiD / c.omegaN;
    dvq(0, sd) = -c.Us * std::sin(delta) / c.Ub;
    dvq(1, q1) = -c.RQ1;
    dvq(2, q2) = -c.RQ2;
    dvq(3, q3) = -c.RQ3;

    Eigen::Matrix4d MD, MQ;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            MD(i, j) = Md[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            MQ(i, j) = Mq[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        }
    Eigen::MatrixXd J = Eigen::MatrixXd::Zero(12, 12);
    // With constant inductances L di/dt = omegaN v, so the inverse matrix in front turns voltage
    // derivatives into current derivatives. Rows 0 to 3 are the d currents, 4 to 7 the q currents.
    J.block(0, 0, 4, 12) = c.omegaN * MD * dvd;
    J.block(4, 0, 4, 12) = c.omegaN * MQ * dvq;

    // Te = kT (Iq psiD - Id psiQ); dw/dt = ((Te - Tmr) torqueBase - (w - omegaS) D / p) p / (2 J)
    const double kT = ((c.p * c.psiB) * c.Ib) / c.torqueBase;
    Eigen::VectorXd dTe = Eigen::VectorXd::Zero(12);
    // Id acts twice, directly in -Id psiQ and through psiD, hence two terms; a rotor current acts
    // through one flux only.
    dTe(id) = kT * (Iq * (c.Lad + c.Ls) - psiQ);
    for (int k : {f, d1, d2}) dTe(k) = kT * Iq * c.Lad;
    dTe(iq) = kT * (psiD - Id * (c.Laq + c.Ls));
    for (int k : {q1, q2, q3}) dTe(k) = -kT * Id * c.Laq;
    const double motion = RotorFactor(c);
    J.row(sw) = dTe.transpose() * c.torqueBase * motion;
    // Must follow the row assignment above, which would overwrite the damping term.
    J(sw, sw) += -(c.D / c.p) * motion;
    J(sd, sw) = -1.0;
    // Two first-order lags in series: the first state decays by itself and the second follows it.
    J(sa, sa) = -1.0 / c.Tw1;
    J(sb, sb) = -1.0 / c.Tw2;
    J(sb, sa) = 1.0 / c.Tw2;
    return J;
}

// Measures each difference against the entry of A plus the largest entry of its row, so that
// near-zero entries do not dominate. A 0 in A against 1e-6 in B, in a row whose largest entry is
// 100, counts as 1e-8. The 1e-300 prevents 0 / 0 in a row of zeros. A alone sets the scale, so the
// arguments are not interchangeable.
double discrepancy(const Eigen::MatrixXd& A, const Eigen::MatrixXd& B) {
    double largest = 0;
    for (Eigen::Index i = 0; i < A.rows(); ++i) {
        const double rowScale = A.row(i).cwiseAbs().maxCoeff();
        for (Eigen::Index j = 0; j < A.cols(); ++j)
            largest = std::max(largest, std::abs(A(i, j) - B(i, j)) / (std::abs(A(i, j)) + rowScale + 1e-300));
    }
    return largest;
}

std::vector<Mode> modesOf(const Eigen::MatrixXd& A, const std::vector<std::string>& names,
                          const std::vector<int>& states) {
    Eigen::EigenSolver<Eigen::MatrixXd> solver(A, true);
    if (solver.info() != Eigen::Success)
        throw AnalysisError("The eigenvalues of the linearised model could not be computed");
    const Eigen::MatrixXcd V = solver.eigenvectors();
    Eigen::FullPivLU<Eigen::MatrixXcd> lu(V);
    // The left eigenvectors come from inverting V, which needs linearly independent columns.
    // Inverting also scales them so that w_i v_i = 1, on which the unscaled participations rely.
    if (!lu.isInvertible()) throw AnalysisError("The linearised model has no complete set of eigenvectors");
    const Eigen::MatrixXcd W = lu.inverse();  // rows: left eigenvectors
    std::vector<Mode> modes;
    for (Eigen::Index i = 0; i < A.rows(); ++i) {
        const std::complex<double> lambda = solver.eigenvalues()(i);
        // A real matrix has its complex eigenvalues in conjugate pairs; the member with negative
        // imaginary part is dropped and real eigenvalues stay.
        if (lambda.imag() < 0) continue;
        Mode mode;
        mode.eigenvalue = lambda;
        mode.frequencyHz = std::abs(lambda.imag()) / (2 * Pi);
        const double magnitude = std::abs(lambda);
        // For lambda = -1 + 10j the ratio is 1 / 10.05 = 0.0995, the frequency 1.59 Hz and the
        // time constant 1 s.
        mode.dampingRatio = magnitude > 0 ? -lambda.real() / magnitude : 0.0;
        mode.timeConstant = lambda.real() < 0 ? -1.0 / lambda.real() : std::numeric_limits<double>::infinity();
        mode.unstable = lambda.real() > UnstableRealPart;
        double sum = 0;
        for (Eigen::Index k = 0; k < A.rows(); ++k) {
            mode.participation.push_back(std::abs(V(k, i) * W(i, k)));
            sum += mode.participation.back();
            // Unscaled, v_k w_k of one state sums to 1 over the modes: the share of w and
            // delta that this mode carries, comparable between modes.
            if (states[static_cast<std::size_t>(k)] == 9 || states[static_cast<std::size_t>(k)] == 10)
                mode.rotorParticipation += mode.participation.back();
        }
        double largest = 0;
        for (double& p : mode.participation) {
            // Scaling to a sum of 1 comes after rotorParticipation has been added up from the raw
            // factors.
            p = sum > 0 ? p / sum : 0.0;
            largest = std::max(largest, p);
        }
        // Names appear in state order, not by size. Factors 0.6, 0.25 and 0.15 give a limit of
        // 0.2, so the first two states are named.
        for (std::size_t k = 0; k < names.size(); ++k)
            if (mode.participation[k] >= largest / 3) {
                if (!mode.dominantStates.empty()) mode.dominantStates += ", ";
                mode.dominantStates += names[k];
            }
        modes.push_back(std::move(mode));
    }
    // Fastest-decaying modes come first and growing ones last. Indices into the list hold only
    // after this sort.
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) {
        if (a.eigenvalue.real() != b.eigenvalue.real()) return a.eigenvalue.real() < b.eigenvalue.real();
        return a.eigenvalue.imag() < b.eigenvalue.imag();
    });
    return modes;
}

// Real modes are passed over, and on equal shares the earlier mode wins.
int electromechanicalOf(const std::vector<Mode>& modes) {
    int best = -1;
    double bestShare = 0;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].eigenvalue.imag() <= 0) continue;
        if (modes[i].rotorParticipation > bestShare) {
            bestShare = modes[i].rotorParticipation;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

SmallSignalModel AnalyseSmallSignal(const ModelEvaluation& model, const OperatingPoint& point) {
    SmallSignalModel result;
    result.states = ActiveStates(model);
    for (int k : result.states) result.stateNames.emplace_back(ResultColumnNames[static_cast<std::size_t>(k)]);
    const Eigen::MatrixXd numeric = centralDifferences(model, point.state, result.states, 1e-6);
    // With a transformer the regulated terminal voltage depends on the state: central differences.
    if (!model.nonlinear() && !model.separateWork() && model.constants().Lt == 0.0) {
        const Eigen::MatrixXd full = analyticLinearGridJacobian(model, point.state);
        const Eigen::Index n = static_cast<Eigen::Index>(result.states.size());
        Eigen::MatrixXd A(n, n);
        for (Eigen::Index i = 0; i < n; ++i)
            for (Eigen::Index j = 0; j < n; ++j)
                A(i, j) = full(result.states[static_cast<std::size_t>(i)] - 1,
                               result.states[static_cast<std::size_t>(j)] - 1);
        result.A = A;
        result.analyticJacobian = true;
        // The numeric matrix goes first because it supplies the scale of the comparison.
        result.jacobianDiscrepancy = discrepancy(numeric, A);
    } else {
        result.A = numeric;
        result.jacobianDiscrepancy =
            discrepancy(numeric, centralDifferences(model, point.state, result.states, 2.5e-7));
    }
    // Checked before the eigenvalue solver, which expects finite input.
    if (!result.A.allFinite()) throw AnalysisError("The linearised model holds a value that is not a number");
    result.modes = modesOf(result.A, result.stateNames, result.states);
    result.electromechanicalMode = electromechanicalOf(result.modes);
    return result;
}

// Assumes evenly spaced samples, since only the first interval is read. The size check leaves at
// least 2 * order + 3 equations for order + 1 unknowns: order 2 needs 9 samples and then has 7
// equations for 3 unknowns.
FittedOscillation FitDampedOscillation(const std::vector<double>& t, const std::vector<double>& y, int order,
                                       double expectedFrequencyHz) {
    const Eigen::Index n = static_cast<Eigen::Index>(y.size());
    if (n < 3 * order + 3 || t.size() != y.size()) throw AnalysisError("Too few samples to fit an oscillation");
    const double spacing = t[1] - t[0];
    // y_k = a_1 y_(k-1) + … + a_order y_(k-order) + c, least squares over all k.
    Eigen::MatrixXd M(n - order, order + 1);
    Eigen::VectorXd b(n - order);
    for (Eigen::Index k = order; k < n; ++k) {
        for (int i = 1; i <= order; ++i) M(k - order, i - 1) = y[static_cast<std::size_t>(k - i)];
        // The column of ones carries the constant c, so an offset in the samples does not have to
        // be modelled by a root.
        M(k - order, order) = 1.0;
        b(k - order) = y[static_cast<std::size_t>(k)];
    }
    const Eigen::VectorXd a = M.colPivHouseholderQr().solve(b);
    // Roots of z^order - a_1 z^(order-1) - … - a_order: eigenvalues of the companion matrix.
    Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(order, order);
    for (int i = 0; i < order; ++i) companion(0, i) = a(i);
    for (int i = 1; i < order; ++i) companion(i, i - 1) = 1.0;
    const Eigen::VectorXcd roots = companion.eigenvalues();
    FittedOscillation best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (Eigen::Index i = 0; i < roots.size(); ++i) {
        // A root is exp(lambda * spacing). With 0.01 s spacing, a root of size 0.99 and angle 0.1
        // gives sigma = -1.005 and omega = 10 rad/s, or 1.59 Hz. The principal logarithm limits
        // the frequency to 1 / (2 * spacing), here 50 Hz.
        const std::complex<double> lambda = std::log(roots(i)) / spacing;
        if (lambda.imag() <= 0) continue;
        const double frequency = lambda.imag() / (2 * Pi);
        if (std::abs(frequency - expectedFrequencyHz) < bestDistance) {
            bestDistance = std::abs(frequency - expectedFrequencyHz);
            best.frequencyHz = frequency;
            best.sigma = lambda.real();
            best.dampingRatio = -lambda.real() / std::abs(lambda);
        }
    }
    // The distance is still infinite when no root had a positive imaginary part.
    if (!std::isfinite(bestDistance)) throw AnalysisError("No oscillation found in the samples");
    return best;
}

std::vector<LocusPoint> EigenvalueLocus(const ParameterTable& table, const RunSettings& settings, int column,
                                        const std::vector<double>& values) {
    std::vector<LocusPoint> locus;
    for (double value : values) {
        LocusPoint point;
        point.value = value;
        // A fresh copy per value keeps the caller's table unchanged and stops one point's setting
        // from reaching the next.
        ParameterTable varied = table;
        varied.setCell(column, 1, FormatGeneral(value, 15));
        try {
            const ModelEvaluation model(varied, settings);
            const SmallSignalModel linear = AnalyseSmallSignal(model, FindOperatingPoint(model));
            point.modes = linear.modes;
            point.electromechanicalMode = linear.electromechanicalMode;
        } catch (const Error& e) {
            point.message = e.what();
        }
        // Reached after a caught Error too, so the locus keeps one point per value, in the order
        // given.
        locus.push_back(std::move(point));
    }
    return locus;
}

}  // namespace gentrans
