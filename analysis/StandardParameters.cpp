/*
 * Derives reactances and time constants from the coupled-circuit inductances of each axis, by an
 * exact eigenvalue route and by the classical one-circuit-at-a-time route. An AxisCircuit carries
 * the inductance matrix and rotor resistances into both, and the results share one layout so that
 * they can be set side by side. StandardParametersOf runs both routes for a prepared model and
 * adds the negative-sequence reactance and armature time constant; StandardParameterRows flattens
 * that into a table. StatorDcTimeConstant stands apart: it solves the two axes together at a given
 * speed instead of using the reactances.
 */
#include "analysis/StandardParameters.h"

#include <Eigen/Dense>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>

#include "analysis/ModelEvaluation.h"
#include "core/Error.h"

namespace gentrans {
namespace {

// Gives the fewest digits that read back as the same double, so an error message shows the value
// exactly: 0.1 stays 0.1. to_chars writes no terminating zero, hence the string is built from the
// end pointer.
std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// For messages where size matters more than exactness: 1234567 becomes 1.23457e+06.
std::string sixDigits(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

// Row k + 1 of the matrix and resistance k must describe the same rotor circuit, because the code
// below pairs them by index. The whole 4 x 4 matrix is copied, but rotorCircuits decides how much
// of it counts.
AxisCircuit circuitOf(const Matrix4& full, bool dAxis, int modelType, std::array<double, 3> resistances) {
    AxisCircuit circuit;
    circuit.dAxis = dAxis;
    circuit.rotorCircuits = std::clamp(modelType, 1, 3);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) circuit.L[i][j] = full[i][j];
    circuit.rotorResistance = resistances;
    return circuit;
}

// Here k counts rotor circuits from 0, without the stator: 0 is the field or Q1.
std::string circuitName(bool dAxis, int k) {
    static const char* const d[] = {"field", "D1", "D2"};
    static const char* const q[] = {"Q1", "Q2", "Q3"};
    return dAxis ? d[k] : q[k];
}

// Time constants 1 / (omegaN lambda) of R x = lambda Lrr x, slowest first. Lrr is symmetric
// positive definite for any passive set of coupled circuits, R diagonal and positive, so the
// symmetric generalised solver applies and every lambda is real and positive.
std::array<double, 3> timeConstants(const Eigen::MatrixXd& Lrr, const Eigen::VectorXd& R, double omegaN,
                                    const char* what) {
    const Eigen::Index n = std::min<Eigen::Index>(Lrr.rows(), 3);
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(Eigen::MatrixXd(R.asDiagonal()), Lrr,
                                                                     Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success)
        throw Error(std::string("The ") + what + " inductance matrix of the rotor circuits is not positive definite");
    std::array<double, 3> T{};
    // One circuit with inductance 2 and resistance 0.01 has lambda = 0.005, so at omegaN = 314.16
    // its time constant is 1 / 1.571 = 0.637 s. Entries beyond n stay 0.
    for (Eigen::Index k = 0; k < n; ++k) T[static_cast<std::size_t>(k)] = 1.0 / (omegaN * solver.eigenvalues()(k));
    // The solver's eigenvalues increase, so the time constants come slowest first.
    return T;
}

// Looks at the kept circuits only, so a zero resistance in a circuit the model type leaves out is
// no error. The negated comparison also rejects NaN.
void checkResistances(const AxisCircuit& circuit) {
    const bool dAxis = circuit.dAxis;
    for (int k = 0; k < circuit.rotorCircuits; ++k)
        if (!(circuit.rotorResistance[static_cast<std::size_t>(k)] > 0))
            throw Error("The resistance of rotor circuit " + circuitName(dAxis, k) +
                        " must be positive for its time constants, not " +
                        shortest(circuit.rotorResistance[static_cast<std::size_t>(k)]));
}

// Takes the leading block, stator first. Leaving out the rows and columns of the other circuits
// amounts to leaving those circuits open.
Eigen::MatrixXd matrixOf(const AxisCircuit& circuit) {
    const int n = circuit.rotorCircuits + 1;
    Eigen::MatrixXd L(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) L(i, j) = circuit.L[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    return L;
}

// L00 - L0r Lrr^-1 Lr0 over the first k rotor circuits: the stator inductance with those
// circuits ideal short circuits. Lrr is symmetric positive definite: LDLT.
double statorInductanceWithShortedCircuits(const Eigen::MatrixXd& L, int k) {
    if (k == 0) return L(0, 0);
    const Eigen::MatrixXd Lrr = L.block(1, 1, k, k);
    const Eigen::VectorXd Lr0 = L.block(1, 0, k, 1);
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(Lrr);
    if (ldlt.info() != Eigen::Success) throw Error("The inductance matrix of the rotor circuits is singular");
    // With L00 = 2, a mutual inductance of 1.8 and a rotor inductance of 2, one shorted circuit
    // leaves 2 - 1.8 * 1.8 / 2 = 0.38.
    return L(0, 0) - Lr0.dot(ldlt.solve(Lr0));
}

// Index 0 is the transient quantity, so k = 1 on the d axis gives X''d.
std::string reactanceName(bool dAxis, int k) {
    static const char* const primes[] = {"'", "''", "'''"};
    return std::string("X") + primes[k] + (dAxis ? "d" : "q");
}

// The partial fractions must give back L(infinity), the stator inductance with every rotor
// circuit ideal, with positive finite reactances and time constants. Rotor circuits whose time
// constants lie many decades apart (a resistance near 0) cancel every digit of the residues;
// then the exact parameters are not computable in double precision.
void checkPartialFractions(const AxisCircuit& circuit, const AxisStandardParameters& result, const Eigen::MatrixXd& L) {
    const std::string axis = circuit.dAxis ? "d" : "q";
    const int n = circuit.rotorCircuits;
    const double atInfinity = statorInductanceWithShortedCircuits(L, n);
    const double last = result.Xk[static_cast<std::size_t>(n - 1)];
    auto good = [](double value) { return value > 0 && std::isfinite(value); };
    std::string problem;
    // Stops at the first bad value, so the message names the slowest circuit affected.
    for (int k = 0; k < n && problem.empty(); ++k) {
        const std::size_t K = static_cast<std::size_t>(k);
        if (!good(result.Xk[K]))
            problem = "they give " + reactanceName(circuit.dAxis, k) + " = " + sixDigits(result.Xk[K]);
        else if (!good(result.Tk0[K]))
            problem = "an open-circuit time constant is " + sixDigits(result.Tk0[K]);
        else if (!good(result.Tk[K]))
            problem = "a short-circuit time constant is " + sixDigits(result.Tk[K]);
    }
    // Tests the sum of all the fractions against a value found without them, to a relative 1e-8.
    // Written as a negated <= so that NaN counts as a failure.
    if (problem.empty() && !(std::abs(last - atInfinity) <= 1e-8 * atInfinity))
        problem = "they give " + reactanceName(circuit.dAxis, n - 1) + " = " + sixDigits(last);
    if (!problem.empty())
        throw Error("The exact standard parameters of axis " + axis +
                    " cannot be computed: the partial fractions of L" + axis + "(s) break down (" + problem +
                    ", where L" + axis + "(0) = " + sixDigits(result.X) + " and L" + axis +
                    "(infinity) = " + sixDigits(atInfinity) +
                    "); the time constants of its rotor circuits lie too far apart, e.g. a rotor resistance near 0");
}

}  // namespace

// The resistances must come in the order of the rotor rows that BuildLD produces, since circuitOf
// matches them by position.
AxisCircuit DAxisCircuit(const InductanceParameters& parameters, double Lad, double RF, double RD1, double RD2) {
    return circuitOf(BuildLD(parameters, Lad, Lad), true, parameters.modelType, {RF, RD1, RD2});
}

AxisCircuit QAxisCircuit(const InductanceParameters& parameters, double Laq, double RQ1, double RQ2, double RQ3) {
    return circuitOf(BuildLQ(parameters, Laq, Laq), false, parameters.modelType, {RQ1, RQ2, RQ3});
}

// Finds both sets of time constants as eigenvalues, then builds the reactances from them alone.
// The resistances are checked first because a zero would give a zero eigenvalue and an infinite
// time constant.
AxisStandardParameters ExactStandardParameters(const AxisCircuit& circuit, double omegaN) {
    checkResistances(circuit);
    const int n = circuit.rotorCircuits;
    const Eigen::MatrixXd L = matrixOf(circuit);
    Eigen::VectorXd R(n);
    for (int k = 0; k < n; ++k) R(k) = circuit.rotorResistance[static_cast<std::size_t>(k)];
    const Eigen::MatrixXd Lrr = L.block(1, 1, n, n);
    const Eigen::VectorXd Lr0 = L.block(1, 0, n, 1);

    AxisStandardParameters result;
    result.order = n;
    result.X = L(0, 0);
    // Poles of L(s): the rotor circuits with the stator open.
    result.Tk0 = timeConstants(Lrr, R, omegaN, "open-circuit");
    // Zeros of L(s): the rotor circuits with the stator short-circuited (its flux held at 0).
    const Eigen::MatrixXd shortCircuit = Lrr - Lr0 * Lr0.transpose() / L(0, 0);
    // Zero stator flux forces the stator current to -L0r ir / L00; putting that into the rotor
    // fluxes gives the reduced matrix used here. The resistances stay the same, so only the
    // inductances tell the two sets apart.
    result.Tk = timeConstants(shortCircuit, R, omegaN, "short-circuit");

    // Residues of 1/L(s) = (1/X) prod(1 + s Tj0) / prod(1 + s Tj) at s = -1/Tk give
    // A_k = -(1/X) prod_j (1 - Tj0/Tk) / prod_{j != k} (1 - Tj/Tk), the step of 1/X' … .
    double inverse = 1.0 / result.X;
    // `inverse` runs from 1/X through 1/X' to 1/X'', so the slowest-first order of Tk decides
    // which reactance gets which name. One circuit with X = 2, rotor inductance 2 and mutual 1.8
    // has Tk0/Tk = 2 / 0.38, a numerator of -4.263 and a step of 2.132; 1 / (0.5 + 2.132) gives X'
    // = 0.38, the same as the direct formula.
    for (int k = 0; k < n; ++k) {
        const double Tk = result.Tk[static_cast<std::size_t>(k)];
        double numerator = 1.0;
        double denominator = 1.0;
        for (int j = 0; j < n; ++j) {
            numerator *= 1.0 - result.Tk0[static_cast<std::size_t>(j)] / Tk;
            // The factor for j = k would be 1 - 1 = 0, so it is left out here but not from the
            // numerator.
            if (j != k) denominator *= 1.0 - result.Tk[static_cast<std::size_t>(j)] / Tk;
        }
        // Equal time constants make a double zero, for which simple partial fractions do not
        // exist.
        if (denominator == 0.0)
            throw Error("Two short-circuit time constants coincide; their reactances are undefined");
        inverse += -(numerator / denominator) / result.X;
        result.Xk[static_cast<std::size_t>(k)] = 1.0 / inverse;
    }
    checkPartialFractions(circuit, result, L);
    return result;
}

// Needs no eigenvalues: each step uses the circuits before it, and those after it do not enter.
// With one rotor circuit the result agrees with the exact route.
AxisStandardParameters ClassicalStandardParameters(const AxisCircuit& circuit, double omegaN) {
    checkResistances(circuit);
    const int n = circuit.rotorCircuits;
    const Eigen::MatrixXd L = matrixOf(circuit);
    AxisStandardParameters result;
    result.order = n;
    result.X = L(0, 0);
    double previous = result.X;
    for (int k = 0; k < n; ++k) {
        const std::size_t K = static_cast<std::size_t>(k);
        // Self inductance of circuit k + 1 with circuits 1..k ideal and the stator open.
        double self = L(k + 1, k + 1);
        // The first circuit has none before it, so its self inductance stands unreduced.
        if (k > 0) {
            const Eigen::MatrixXd Lpp = L.block(1, 1, k, k);
            const Eigen::VectorXd Lpk = L.block(1, k + 1, k, 1);
            self -= Lpk.dot(Lpp.ldlt().solve(Lpk));
        }
        result.Tk0[K] = self / (omegaN * circuit.rotorResistance[K]);
        result.Xk[K] = statorInductanceWithShortedCircuits(L, k + 1);
        // `previous` is still the reactance of the step before, starting from X. With T'0 = 0.637
        // s, X = 2 and X' = 0.38, T' is 0.637 * 0.38 / 2 = 0.121 s. Updating it before this line
        // would make the ratio 1.
        result.Tk[K] = result.Tk0[K] * result.Xk[K] / previous;
        previous = result.Xk[K];
    }
    return result;
}

MachineStandardParameters StandardParametersOf(const ModelEvaluation& model) {
    const ModelConstantsRecord& c = model.constants();
    const AxisCircuit d = DAxisCircuit(model.inductanceParameters(), c.Lad, c.Rf, c.RD1, c.RD2);
    const AxisCircuit q = QAxisCircuit(model.inductanceParameters(), c.Laq, c.RQ1, c.RQ2, c.RQ3);
    // Aggregate initialisation goes by position, so these four must follow the order of the
    // struct's first members. The remaining members start at 0 and are filled below from the
    // finished axes.
    MachineStandardParameters p{ExactStandardParameters(d, c.omegaN), ExactStandardParameters(q, c.omegaN),
                                ClassicalStandardParameters(d, c.omegaN), ClassicalStandardParameters(q, c.omegaN)};
    p.X2 = NegativeSequenceReactance(p.exactD, p.exactQ);
    p.X2classical = NegativeSequenceReactance(p.classicalD, p.classicalQ);
    p.Ta = ArmatureTimeConstant(p.X2, c.omegaN, c.R);
    p.TaClassical = ArmatureTimeConstant(p.X2classical, c.omegaN, c.R);
    return p;
}

// Puts both axes into one flux-linkage system and reads the decay from its eigenvalues. Without
// stator resistance the flux does not decay, hence the early infinite result.
double StatorDcTimeConstant(const AxisCircuit& d, const AxisCircuit& q, double R, double omegaN, double speed) {
    if (!(R > 0)) return std::numeric_limits<double>::infinity();
    const int nd = d.rotorCircuits;
    const int nq = q.rotorCircuits;
    // Order of the unknowns: d stator, d rotors, q stator, q rotors. With three rotor circuits on
    // each axis there are 8, and the q stator is number 4. No inductance links the axes, so L
    // keeps two separate blocks.
    const int n = nd + nq + 2;
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd resistance(n);
    for (int i = 0; i <= nd; ++i) {
        for (int j = 0; j <= nd; ++j) L(i, j) = d.L[std::size_t(i)][std::size_t(j)];
        resistance(i) = i == 0 ? R : d.rotorResistance[std::size_t(i - 1)];
    }
    for (int i = 0; i <= nq; ++i) {
        for (int j = 0; j <= nq; ++j) L(nd + 1 + i, nd + 1 + j) = q.L[std::size_t(i)][std::size_t(j)];
        resistance(nd + 1 + i) = i == 0 ? R : q.rotorResistance[std::size_t(i - 1)];
    }
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(L);
    if (!lu.isInvertible()) throw Error("The inductance matrices of the stator and rotor circuits are singular");
    Eigen::MatrixXd A = -omegaN * (resistance.asDiagonal() * lu.inverse());
    // Rotation is the only coupling between the axes, and it acts on the two stator fluxes alone.
    // The signs must be opposite: they turn the flux vector, which gives the oscillating pair,
    // whereas equal signs would give real growth and decay.
    A(0, nd + 1) += speed * omegaN;
    A(nd + 1, 0) -= speed * omegaN;
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(A, false);
    if (solver.info() != Eigen::Success) throw Error("The eigenvalues of the stator transient cannot be computed");
    // The pair whose frequency lies nearest the rotor's.
    double best = std::numeric_limits<double>::infinity();
    double decay = 0;
    for (Eigen::Index k = 0; k < n; ++k) {
        const std::complex<double> lambda = solver.eigenvalues()(k);
        const double distance = std::abs(lambda.imag() - speed * omegaN);
        // Taking only positive imaginary parts skips real modes and the conjugate partner.
        if (lambda.imag() > 0 && distance < best) best = distance, decay = -lambda.real();
    }
    // The pair must lie within half the rotor frequency: at omegaN = 314.16 and speed 1, between
    // 157 and 471 rad/s. If no pair was found, `best` is still infinite and fails here, as does a
    // speed of 0.
    if (!(decay > 0) || !(best < 0.5 * speed * omegaN))
        throw Error("The stator transient at rated speed has no decaying mode at rotor frequency");
    return 1.0 / decay;
}

// Takes the highest-order reactance present, or X itself for an axis with no rotor circuit. Values
// of 0.2 and 0.3 give 2 * 0.06 / 0.5 = 0.24.
double NegativeSequenceReactance(const AxisStandardParameters& d, const AxisStandardParameters& q) {
    const double Xd = d.order > 0 ? d.Xk[static_cast<std::size_t>(d.order - 1)] : d.X;
    const double Xq = q.order > 0 ? q.Xk[static_cast<std::size_t>(q.order - 1)] : q.X;
    return 2 * Xd * Xq / (Xd + Xq);
}

// X2 = 0.2, omegaN = 314.16 and R = 0.002 give 0.2 / 0.628 = 0.318 s.
double ArmatureTimeConstant(double X2, double omegaN, double R) {
    if (!(R > 0)) return std::numeric_limits<double>::infinity();
    return X2 / (omegaN * R);
}

// Rows run axis by axis: X, then the reactances, the open-circuit and the short-circuit time
// constants. Three circuits on each axis make 10 rows per axis, 22 with X2 and Ta.
std::vector<StandardParameterRow> StandardParameterRows(const MachineStandardParameters& p) {
    std::vector<StandardParameterRow> rows;
    static const char* const primes[] = {"'", "''", "'''"};
    auto axis = [&](const AxisStandardParameters& exact, const AxisStandardParameters& classical, const char* a) {
        rows.push_back({std::string("X") + a, "p.u.", exact.X, classical.X});
        // The order of the exact set limits both columns, so the two sets must come from the same
        // circuit, as they do in StandardParametersOf.
        for (int k = 0; k < exact.order; ++k)
            rows.push_back({std::string("X") + primes[k] + a, "p.u.", exact.Xk[static_cast<std::size_t>(k)],
                            classical.Xk[static_cast<std::size_t>(k)]});
        for (int k = 0; k < exact.order; ++k)
            rows.push_back({std::string("T") + primes[k] + a + "0", "s", exact.Tk0[static_cast<std::size_t>(k)],
                            classical.Tk0[static_cast<std::size_t>(k)]});
        for (int k = 0; k < exact.order; ++k)
            rows.push_back({std::string("T") + primes[k] + a, "s", exact.Tk[static_cast<std::size_t>(k)],
                            classical.Tk[static_cast<std::size_t>(k)]});
    };
    axis(p.exactD, p.classicalD, "d");
    axis(p.exactQ, p.classicalQ, "q");
    rows.push_back({"X2", "p.u.", p.X2, p.X2classical});
    rows.push_back({"Ta", "s", p.Ta, p.TaClassical});
    return rows;
}

}  // namespace gentrans
