/*
 * Adjusts the circuit of one machine axis until its computed operational inductance, and for the d
 * axis the armature-to-field transfer when measured, matches measured values in the least-squares
 * sense. unknownsOf turns table columns into scaled unknowns whose x = 0 is the start;
 * AxisResponse puts their values into a circuit and compares it with the data; FitModel adds a
 * numerical Jacobian and FitCost passes both to Ceres. After solving, residuals and Jacobian are
 * formed anew for errors, correlations and warnings. Unknowns, x, Jacobian columns and result
 * parameters share one index order. ApplyFrequencyResponseFit alone writes to the table.
 */
#include "analysis/FrequencyResponseFit.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/AnalysisReport.h"
#include "analysis/Correlation.h"
#include "analysis/FrequencyResponse.h"
#include "analysis/Identification.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/StandardParameters.h"
#include "model/ModelConstants.h"
#include "model/NumberText.h"
#include "model/ParameterNames.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

// An absolute step in x, which suits every unknown because x is scaled: a logarithmic one moves by
// a millionth of its value, a linear one by a millionth of its scale.
constexpr double DifferenceStep = 1e-6;
// A leakage of 0 still moves in steps a circuit notices.
constexpr double LeakageScaleFloor = 0.01;
// Lad, Laq and the resistances stay within four decades of their start.
constexpr double LogarithmicBound = 9.21;

// The columns of the rotor circuits: leakage and resistance of circuit k.
constexpr int DLeakage[] = {35, 37, 40};
constexpr int DResistance[] = {36, 38, 41};
constexpr int QLeakage[] = {43, 46, 49};
constexpr int QResistance[] = {44, 47, 50};
constexpr int CommonMutualLeakage = 39;  // Lsf1
constexpr int ModelTypeColumn = 30, LadColumn = 31, LaqColumn = 32, LsColumn = 33;

// One unknown of the fit: p = start exp(x) (logarithmic) or p = start + x scale.
struct Unknown {
    int column = 0;
    bool logarithmic = false;
    double start = 0;
    // Read for linear unknowns only; a logarithmic one scales with its own value.
    double scale = 1;
    // x = 0 gives the start in both forms. With start 0.2, a logarithmic x = 0.1 gives 0.221 and
    // keeps the sign of the start for any x; a linear one with start 0 and scale 0.01 gives 0.03
    // at x = 3 and may turn negative.
    double value(double x) const { return logarithmic ? start * std::exp(x) : start + x * scale; }
    // dp/dx, which converts a standard error of x into one of the parameter.
    double slope(double x) const { return logarithmic ? start * std::exp(x) : scale; }
};

// The axis circuit for any values of the unknowns; everything else from the table.
class AxisResponse {
public:
    AxisResponse(const ModelEvaluation& model, const MeasuredFrequencyResponse& data, int order)
        : data_(data), order_(order), omegaN_(model.constants().omegaN), inductances_(model.inductanceParameters()) {
        const Vector& pv = model.parameterValues();
        magnetising_ = data.dAxis ? pv[LadColumn] : pv[LaqColumn];
        const int* resistance = data.dAxis ? DResistance : QResistance;
        for (std::size_t k = 0; k < 3; ++k) resistances_[k] = pv[static_cast<std::size_t>(resistance[k])];
        // Overrides the table's model type in this private copy, so the circuit follows the order
        // being fitted even where the table says otherwise.
        inductances_.modelType = order;
    }

    // Two residuals (real, imaginary) per frequency for L, and two more when sG was measured.
    std::size_t residualCount() const { return data_.frequency.size() * (data_.sG.empty() ? 2 : 4); }

    // Puts one parameter value, addressed by its table column, where circuit() will pick it up. A
    // column without a case is ignored silently, so a new unknown in unknownsOf needs a case here,
    // or its Jacobian column stays zero and checkRank rejects it.
    void set(int column, double value) {
        InductanceParameters& p = inductances_;
        switch (column) {
            case 31:
            case 32:
                // One object serves one axis, so Lad and Laq can share this slot, just as the d
                // and q resistances of circuit k share resistances_[k].
                magnetising_ = value;
                break;
            case 35:
                p.Lsf = value;
                break;
            case 37:
                p.LD1 = value;
                break;
            case 39:
                p.Lsf1 = value;
                break;
            case 40:
                p.LD2 = value;
                break;
            case 43:
                p.LQ1 = value;
                break;
            case 46:
                p.LQ2 = value;
                break;
            case 49:
                p.LQ3 = value;
                break;
            case 36:
            case 44:
                resistances_[0] = value;
                break;
            case 38:
            case 47:
                resistances_[1] = value;
                break;
            case 41:
            case 50:
                resistances_[2] = value;
                break;
            default:
                break;
        }
    }

    AxisCircuit circuit() const {
        return data_.dAxis
                   ? DAxisCircuit(inductances_, magnetising_, resistances_[0], resistances_[1], resistances_[2])
                   : QAxisCircuit(inductances_, magnetising_, resistances_[0], resistances_[1], resistances_[2]);
    }

    // The relative errors, real and imaginary parts side by side, L first and then sG.
    void residuals(double* r) const {
        // Built once per call, since the circuit does not depend on the frequency.
        const AxisCircuit c = circuit();
        const std::size_t count = data_.frequency.size();
        for (std::size_t i = 0; i < count; ++i) {
            // The complex difference counts errors of phase as well as of magnitude. Measured 2 +
            // 0i against a model value of 2.1 - 0.1i gives the residuals 0.05 and -0.05.
            const std::complex<double> e =
                (OperationalInductance(c, omegaN_, data_.frequency[i]) - data_.L[i]) / std::abs(data_.L[i]);
            r[2 * i] = e.real();
            r[2 * i + 1] = e.imag();
        }
        if (data_.sG.empty()) return;
        for (std::size_t i = 0; i < count; ++i) {
            const std::complex<double> e =
                (ArmatureToFieldTransfer(c, omegaN_, data_.frequency[i]) - data_.sG[i]) / std::abs(data_.sG[i]);
            // The sG block starts behind all of L: with 5 frequencies L fills r[0] to r[9] and sG
            // r[10] to r[19].
            r[2 * count + 2 * i] = e.real();
            r[2 * count + 2 * i + 1] = e.imag();
        }
    }

    double omegaN() const { return omegaN_; }

private:
    // Held by reference: the measured data must outlive this object.
    const MeasuredFrequencyResponse& data_;
    int order_;
    double omegaN_;
    InductanceParameters inductances_;
    double magnetising_ = 0;
    std::array<double, 3> resistances_{};
};

// Residuals and their central-difference Jacobian (row-major m x n) at x.
class FitModel {
public:
    FitModel(AxisResponse response, std::vector<Unknown> unknowns)
        : response_(std::move(response)), unknowns_(std::move(unknowns)) {}

    std::size_t parameterCount() const { return unknowns_.size(); }
    std::size_t residualCount() const { return response_.residualCount(); }
    const std::vector<Unknown>& unknowns() const { return unknowns_; }

    // False when a residual is not finite.
    bool residuals(const double* x, double* r) {
        // Writes every unknown before evaluating, so nothing remains from the point of an earlier
        // call, such as the moved points of jacobian().
        for (std::size_t k = 0; k < unknowns_.size(); ++k) response_.set(unknowns_[k].column, unknowns_[k].value(x[k]));
        response_.residuals(r);
        for (std::size_t i = 0; i < residualCount(); ++i)
            if (!std::isfinite(r[i])) return false;
        return true;
    }

    // Costs 2n evaluations of the residuals. A single moved point without a finite response makes
    // the whole Jacobian fail, and J may then be partly filled.
    bool jacobian(const double* x, double* J) {
        const std::size_t m = residualCount(), n = parameterCount();
        std::vector<double> moved(x, x + n), plus(m), minus(m);
        for (std::size_t k = 0; k < n; ++k) {
            moved[k] = x[k] + DifferenceStep;
            if (!residuals(moved.data(), plus.data())) return false;
            moved[k] = x[k] - DifferenceStep;
            if (!residuals(moved.data(), minus.data())) return false;
            // Restored from x rather than by adding the step back, so no rounding is carried into
            // the next column.
            moved[k] = x[k];
            // Row i is a residual and column k an unknown, the row-major layout that Ceres and
            // RowMajorMatrix both read.
            for (std::size_t i = 0; i < m; ++i) J[i * n + k] = (plus[i] - minus[i]) / (2 * DifferenceStep);
        }
        return true;
    }

    // Sets the unknowns anew for the same reason as residuals(): the last call may have left
    // response_ at a moved point.
    AxisCircuit circuitAt(const double* x) {
        for (std::size_t k = 0; k < unknowns_.size(); ++k) response_.set(unknowns_[k].column, unknowns_[k].value(x[k]));
        return response_.circuit();
    }

private:
    AxisResponse response_;
    std::vector<Unknown> unknowns_;
};

class FitCost : public ceres::CostFunction {
public:
    // Declares a single parameter block holding all n unknowns, so parameters[0] and jacobians[0]
    // in Evaluate cover everything.
    explicit FitCost(FitModel& model) : model_(model) {
        set_num_residuals(static_cast<int>(model.residualCount()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(model.parameterCount()));
    }
    // Ceres passes null jacobians when it needs the cost alone. Returning false tells it that the
    // point cannot be evaluated, and it then tries a shorter step instead of using the numbers.
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        if (!model_.residuals(parameters[0], residuals)) return false;
        if (jacobians && jacobians[0]) return model_.jacobian(parameters[0], jacobians[0]);
        return true;
    }

private:
    // Changed by every evaluation although Evaluate is const, so the model must not be evaluated
    // from two threads at once; the solver runs with one.
    FitModel& model_;
};

using RowMajorMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

std::string axisName(bool dAxis) { return dAxis ? "d" : "q"; }

// The unknowns of the axis and order, started from the table; a circuit the table lacks (beyond
// its model type, or without a positive resistance) starts from the one before it, ten times faster.
std::vector<Unknown> unknownsOf(const ModelEvaluation& model, const MeasuredFrequencyResponse& data, int order,
                                int tableCircuits) {
    // The list built here sets the index order used everywhere after: magnetising inductance, then
    // leakage and resistance of each circuit, then Lsf1 if it is fitted.
    const Vector& pv = model.parameterValues();
    auto value = [&](int column) { return pv[static_cast<std::size_t>(column)]; };
    const int* leakage = data.dAxis ? DLeakage : QLeakage;
    const int* resistance = data.dAxis ? DResistance : QResistance;
    std::vector<Unknown> unknowns;
    const int magnetising = data.dAxis ? 31 : 32;
    // Without a magnetising inductance in the table, the response at its lowest frequency is
    // nearest to Ls + La.
    double La = value(magnetising);
    // Written as a negation so that NaN is caught along with zero and negative values; a
    // logarithmic unknown needs a positive start.
    if (!(La > 0) || !std::isfinite(La)) {
        const auto lowest = std::min_element(data.frequency.begin(), data.frequency.end()) - data.frequency.begin();
        const double L0 = std::abs(data.L[static_cast<std::size_t>(lowest)]);
        // Ls is subtracted only where a clearly positive rest remains. With Ls = 0.15, L0 = 1.8
        // starts at 1.65, but L0 = 0.2 stays 0.2 rather than dropping to 0.05.
        La = L0 > 2 * value(33) ? L0 - value(33) : L0;
    }
    unknowns.push_back({magnetising, true, La, 1});
    // Seeds for the case that even the first circuit has no usable values: its resistance then
    // starts at 10 * 0.001 = 0.01.
    double previousLeakage = 0.1 * La, previousResistance = 1e-3;
    for (int k = 0; k < order; ++k) {
        double L = value(leakage[k]), R = value(resistance[k]);
        // The resistance must be positive for its logarithm; the leakage need only be finite, as
        // it moves linearly.
        if (k >= tableCircuits || !(R > 0) || !std::isfinite(L)) {
            L = previousLeakage;
            // Ten times the resistance at the same leakage shortens the circuit's time constant
            // and keeps its effect apart from the previous one. Two equal circuits would make
            // their Jacobian columns alike. After 0.001, two lacking circuits start at 0.01 and
            // 0.1.
            R = 10 * previousResistance;
        }
        unknowns.push_back({leakage[k], false, L, std::max(std::fabs(L), LeakageScaleFloor)});
        unknowns.push_back({resistance[k], true, R, 1});
        previousLeakage = L;
        previousResistance = R;
    }
    // Lsf1 joins only when sG is there to separate it from the other leakages and at least two
    // rotor circuits exist for it to couple.
    if (data.dAxis && !data.sG.empty() && order >= 2) {
        const double L = value(CommonMutualLeakage);
        unknowns.push_back({CommonMutualLeakage, false, L, std::max(std::fabs(L), LeakageScaleFloor)});
    }
    return unknowns;
}

// Tests in two stages so that the message can be specific: a column of zeros names the one
// parameter without effect, while a lower rank says only that some combination cannot be resolved.
void checkRank(const std::vector<double>& J, std::size_t m, std::size_t n, const std::vector<Unknown>& unknowns,
               const ParameterTable& table) {
    const Eigen::Map<const RowMajorMatrix> A(J.data(), static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n));
    // The negated comparison also rejects a column whose norm is NaN. An absolute limit works
    // because residuals are relative and x is scaled.
    for (std::size_t k = 0; k < n; ++k)
        if (!(A.col(static_cast<Eigen::Index>(k)).norm() > 1e-12))
            throw AnalysisError(ParameterName(table, unknowns[k].column) + " does not affect the frequency response");
    Eigen::ColPivHouseholderQR<RowMajorMatrix> qr(A);
    // Relative to the largest pivot: smaller pivots count as zero when the rank is taken.
    qr.setThreshold(1e-10);
    if (qr.rank() < static_cast<Eigen::Index>(n))
        throw AnalysisError("The Jacobian is singular (rank " + std::to_string(qr.rank()) + " of " + std::to_string(n) +
                            "): the frequency response cannot tell these parameters apart; fit a lower order or "
                            "measure a wider band");
}

double rmsOf(const std::vector<double>& r) {
    double squares = 0;
    for (double v : r) squares += v * v;
    return r.empty() ? 0.0 : std::sqrt(squares / static_cast<double>(r.size()));
}

}  // namespace

FrequencyResponseFit FitFrequencyResponse(const ParameterTable& table, const MeasuredFrequencyResponse& data,
                                          int order) {
    if (!data.dAxis && !data.sG.empty()) throw AnalysisError("sG belongs to the d axis; a q-axis fit takes Lq only");
    // The residual loops index L and sG by the position of the frequency, so unequal lengths must
    // be stopped here.
    if (data.frequency.empty() || data.L.size() != data.frequency.size() ||
        (!data.sG.empty() && data.sG.size() != data.frequency.size()))
        throw AnalysisError("The frequency response holds no frequencies, or its columns differ in length");
    RunSettings settings;
    settings.problemType = ProblemType::LinearGenerator;
    const ModelEvaluation model(table, settings);
    // Clamped so that a model type outside the range still yields a usable count of circuits to
    // start from.
    const int tableCircuits = std::clamp(model.inductanceParameters().modelType, 1, 3);
    // Must come before the range check, which would otherwise reject the default of 0.
    if (order == 0) order = tableCircuits;
    if (order < 1 || order > 3)
        throw AnalysisError("The order of the circuit is the number of its rotor circuits, 1 to 3, not " +
                            std::to_string(order));

    FrequencyResponseFit result;
    result.dAxis = data.dAxis;
    result.order = order;
    result.fieldTransfer = !data.sG.empty();
    result.frequencies = data.frequency.size();
    const std::string axis = axisName(data.dAxis);
    const Vector& pv = model.parameterValues();
    result.notes.push_back("Ls = " + ReportNumber(pv[LsColumn]) + " is taken from the table: L" + axis +
                           "(jw) gives Ls + La" + axis + ", not how it splits");
    if (data.dAxis && data.sG.empty() && order >= 2)
        result.notes.push_back(
            "without sG the field cannot be told from a damper: the circuits keep the table's assignment");
    // Compared with the table's own type, not the clamped count, since this is the same test that
    // decides whether ApplyFrequencyResponseFit rewrites column 30.
    if (order != TruncateModelType(pv[ModelTypeColumn]))
        result.notes.push_back("the model type (column 30) becomes " + std::to_string(order) + ": the " +
                               axisName(!data.dAxis) + " axis then has " + std::to_string(order) +
                               " rotor circuits as well");

    FitModel fit(AxisResponse(model, data, order), unknownsOf(model, data, order, tableCircuits));
    const std::size_t n = fit.parameterCount();
    const std::size_t m = fit.residualCount();
    const std::size_t perFrequency = m / data.frequency.size();
    // The variance divides by m - n, which is unsigned and must stay above zero. A d axis of order
    // 2 without sG has 5 parameters and 2 residuals per frequency, so it needs 5 / 2 + 1 = 3
    // frequencies.
    if (m <= n)
        throw AnalysisError("The frequency response has " + std::to_string(data.frequency.size()) + " frequencies; a " +
                            axis + "-axis circuit of order " + std::to_string(order) + " has " + std::to_string(n) +
                            " parameters and needs at least " + std::to_string(n / perFrequency + 1));
    // Value equals start for now; the loop after the solver overwrites value and errors at the
    // same index.
    for (const Unknown& u : fit.unknowns())
        result.parameters.push_back({u.column, ParameterName(table, u.column), u.start, u.start, 0, 0});

    std::vector<double> x(n, 0.0), r(m), J(m * n);
    if (!fit.residuals(x.data(), r.data()) || !fit.jacobian(x.data(), J.data()))
        throw AnalysisError("The table's circuit gives no finite frequency response to start the fit from");
    result.rmsBefore = rmsOf(r);
    // Checked before solving, so a set of parameters the data cannot separate fails at once with a
    // reason instead of wandering through the iterations.
    checkRank(J, m, n, fit.unknowns(), table);

    ceres::Problem problem;
    // The problem takes ownership of the cost object, which refers to fit; fit is declared earlier
    // and so outlives it. No loss function means plain least squares.
    problem.AddResidualBlock(new FitCost(fit), nullptr, x.data());
    // Only logarithmic unknowns are bounded: a resistance starting at 0.003 may range from about
    // 3e-7 to 30. Leakages are left free and may become negative.
    for (std::size_t k = 0; k < n; ++k)
        if (fit.unknowns()[k].logarithmic) {
            problem.SetParameterLowerBound(x.data(), static_cast<int>(k), -LogarithmicBound);
            problem.SetParameterUpperBound(x.data(), static_cast<int>(k), LogarithmicBound);
        }
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;
    options.max_num_iterations = 1000;
    // Lets the cost rise for some steps to get through curved valleys; Ceres still returns the
    // best point it met.
    options.use_nonmonotonic_steps = true;
    options.function_tolerance = 1e-15;
    options.gradient_tolerance = 1e-15;
    options.parameter_tolerance = 1e-14;
    options.logging_type = ceres::SILENT;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    // Reaching the iteration limit still counts as usable, so only a real failure of the solver
    // throws here.
    if (!summary.IsSolutionUsable()) throw AnalysisError("The least-squares fit failed: " + summary.message);
    // The summary's first entry is the evaluation at the start, not a step.
    result.iterations = static_cast<int>(summary.iterations.size()) - 1;

    // r and J still hold the start point; everything below needs them at the solution.
    if (!fit.residuals(x.data(), r.data()) || !fit.jacobian(x.data(), J.data()))
        throw AnalysisError("The fitted circuit gives no finite frequency response");
    checkRank(J, m, n, fit.unknowns(), table);
    result.rmsAfter = rmsOf(r);
    result.residualCount = m;
    const Eigen::Map<const RowMajorMatrix> A(J.data(), static_cast<Eigen::Index>(m), static_cast<Eigen::Index>(n));
    double squares = 0;
    for (double v : r) squares += v * v;
    const double sigma2 = squares / static_cast<double>(m - n);
    // From the singular values of J rather than J^T J, whose condition is their square.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(Eigen::MatrixXd(A), Eigen::ComputeThinV);
    const Eigen::VectorXd singular = svd.singularValues();
    // Singular values come in descending order, so this compares the smallest with the largest.
    // Their squares are inverted next, and a value near zero would swamp the covariance.
    if (!(singular(static_cast<Eigen::Index>(n) - 1) > 1e-10 * singular(0)))
        throw AnalysisError(
            "The Jacobian is singular at the solution: the frequency response cannot tell the "
            "parameters apart; fit a lower order or measure a wider band");
    const Eigen::MatrixXd V = svd.matrixV();
    // With J = U S V^T, (J^T J)^-1 equals V S^-2 V^T, so U is not needed.
    const Eigen::MatrixXd covariance =
        sigma2 * (V * singular.array().square().inverse().matrix().asDiagonal() * V.transpose());
    const double t = StudentT975(static_cast<double>(m - n));
    for (std::size_t k = 0; k < n; ++k) {
        const Unknown& u = fit.unknowns()[k];
        FittedCircuitParameter& p = result.parameters[k];
        const auto K = static_cast<Eigen::Index>(k);
        p.value = u.value(x[k]);
        // Carries the error of x over to the parameter by its slope: an error of 0.05 in the
        // logarithm of a resistance of 0.001 becomes 0.00005. The maximum keeps a variance rounded
        // below zero out of the root.
        p.standardError = std::sqrt(std::max(covariance(K, K), 0.0)) * std::fabs(u.slope(x[k]));
        p.halfWidth = t * p.standardError;
        if (u.logarithmic && std::fabs(x[k]) >= LogarithmicBound)
            result.warnings.push_back(p.name + " ends on its bound " + ReportNumber(p.value) +
                                      " (four decades from its start)");
    }
    result.correlations.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const auto I = static_cast<Eigen::Index>(i), K = static_cast<Eigen::Index>(j);
            const double denominator = std::sqrt(covariance(I, I) * covariance(K, K));
            // The diagonal is set to exactly 1, and a vanishing variance gives 0 instead of a
            // division by zero. A covariance of 0.01 with variances 0.04 and 0.01 gives 0.01 /
            // 0.02 = 0.5.
            result.correlations[i][j] = i == j ? 1.0 : denominator > 0 ? covariance(I, K) / denominator : 0.0;
            if (j > i && IsStrongCorrelation(result.correlations[i][j]))
                result.warnings.push_back(result.parameters[i].name + " and " + result.parameters[j].name +
                                          " are correlated (" + ReportNumber(result.correlations[i][j]) +
                                          "): the response hardly tells them apart");
        }
    try {
        // If this throws, standardParameters stays empty and the fit is still returned, with a
        // warning.
        result.standardParameters = ExactStandardParameters(fit.circuitAt(x.data()), model.constants().omegaN);
        const AxisStandardParameters& s = *result.standardParameters;
        // Compares every pair, as a cancelling pole and zero need not have the same index. The
        // tolerance is relative: 0.05 s and 0.05000004 s differ by 4e-8, within 5e-8, and count as
        // cancelling.
        for (std::size_t i = 0; i < static_cast<std::size_t>(order); ++i)
            for (std::size_t j = 0; j < static_cast<std::size_t>(order); ++j)
                if (std::fabs(s.Tk0[i] - s.Tk[j]) <= 1e-6 * s.Tk0[i]) {
                    result.warnings.push_back("a pole and a zero of L" + axis + "(s) cancel at " +
                                              ReportNumber(s.Tk0[i]) +
                                              " s: the response shows fewer rotor circuits than the order");
                    // Setting both counters to the order ends both loops, so at most one such
                    // warning is given.
                    i = j = static_cast<std::size_t>(order);
                }
    } catch (const Error& e) {
        result.warnings.push_back("the fitted circuit is no passive machine: " + e.message());
    }
    return result;
}

void ApplyFrequencyResponseFit(ParameterTable& table, const FrequencyResponseFit& fit) {
    // Row 1 holds the values; the parameter's own column number is the address, so the order of
    // the list does not matter.
    for (const FittedCircuitParameter& p : fit.parameters) table.setCell(p.column, 1, FormatRoundTrip(p.value));
    // An equal model type leaves the cell's text as it was.
    if (TruncateModelType(BaseValue(table, 30)) != fit.order) table.setCell(30, 1, std::to_string(fit.order));
}

}  // namespace gentrans
