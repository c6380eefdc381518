#include "analysis/ShortCircuitTest.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/ShortCircuitScenario.h"
#include "core/Error.h"
#include "model/ModelConstants.h"

namespace gentrans {
namespace {

constexpr double TwoThirdsPi = 2.0943951023931957;

struct Extremum {
    double time, value;
};

// Peaks of a uniformly sampled curve, each refined by the parabola through its three samples.
std::vector<Extremum> extremaOf(const std::vector<double>& t, const std::vector<double>& y, bool maxima) {
    std::vector<Extremum> peaks;
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        const double sign = maxima ? 1.0 : -1.0;
        const double y0 = sign * y[i - 1], y1 = sign * y[i], y2 = sign * y[i + 1];
        if (!(y1 > y0 && y1 >= y2)) continue;
        const double curvature = y0 - 2 * y1 + y2;
        const double offset = curvature < 0 ? 0.5 * (y0 - y2) / curvature : 0.0;
        const double h = t[i + 1] - t[i];
        peaks.push_back({t[i] + offset * h, sign * (y1 - 0.25 * (y0 - y2) * offset)});
    }
    return peaks;
}

// The quadratic through the three extrema nearest to time t.
double quadraticAt(const std::vector<Extremum>& points, double t) {
    std::size_t k = 0;
    while (k + 1 < points.size() && points[k + 1].time < t) ++k;
    std::size_t first = k == 0 ? 0 : k - 1;
    if (first + 3 > points.size()) first = points.size() - 3;
    const Extremum& p0 = points[first];
    const Extremum& p1 = points[first + 1];
    const Extremum& p2 = points[first + 2];
    const double l0 = (t - p1.time) * (t - p2.time) / ((p0.time - p1.time) * (p0.time - p2.time));
    const double l1 = (t - p0.time) * (t - p2.time) / ((p1.time - p0.time) * (p1.time - p2.time));
    const double l2 = (t - p0.time) * (t - p1.time) / ((p2.time - p0.time) * (p2.time - p1.time));
    return p0.value * l0 + p1.value * l1 + p2.value * l2;
}

// Least squares line y = a + b x; false with fewer than two points.
bool fitLine(const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
    const std::size_t n = x.size();
    if (n < 2) return false;
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) sx += x[i], sy += y[i];
    const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
    if (!(sxx > 0)) return false;
    b = sxy / sxx;
    a = my - b * mx;
    return true;
}

struct AcResidual {
    double t, ac, U, Xd;
    template <class T>
    bool operator()(const T* const p, T* residual) const {
        residual[0] = T(U) * (T(1.0 / Xd) + p[0] * exp(-T(t) / p[2]) + p[1] * exp(-T(t) / p[3])) - T(ac);
        return true;
    }
};

struct DcResidual {
    double t, dc;
    template <class T>
    bool operator()(const T* const p, T* residual) const {
        residual[0] = p[0] * exp(-T(t) / p[1]) - T(dc);
        return true;
    }
};

// One thread and a dense QR: the same input gives the same bits.
ceres::Solver::Options deterministicOptions() {
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;
    options.max_num_iterations = 200;
    options.function_tolerance = 1e-15;
    options.gradient_tolerance = 1e-15;
    options.parameter_tolerance = 1e-13;
    options.logging_type = ceres::SILENT;
    return options;
}

double rms(double sumOfSquares, std::size_t n) { return n ? std::sqrt(sumOfSquares / static_cast<double>(n)) : 0.0; }

}  // namespace

PhaseCurrents PhaseCurrentsOf(const ResultTable& run, double shortTime, double omegaS) {
    PhaseCurrents currents;
    std::size_t first = 0;
    while (first < run.rowCount() && run(first, 0) < shortTime) ++first;
    if (first == run.rowCount()) return currents;
    const double delta0 = run(first, 10);
    const double scale = 1.0 / std::sqrt(3.0);
    for (std::size_t r = first; r < run.rowCount(); ++r) {
        const double t = run(r, 0) - shortTime;
        const double theta = omegaS * t - (run(r, 10) - delta0);
        const double Id = run(r, 1), Iq = run(r, 5);
        auto phase = [&](double angle) { return -(Id * std::cos(angle) - Iq * std::sin(angle)) * scale; };
        currents.time.push_back(t);
        currents.a.push_back(phase(theta));
        currents.b.push_back(phase(theta - TwoThirdsPi));
        currents.c.push_back(phase(theta + TwoThirdsPi));
    }
    return currents;
}

Envelopes EnvelopesOf(const std::vector<double>& time, const std::vector<double>& current) {
    Envelopes envelopes;
    const std::vector<Extremum> maxima = extremaOf(time, current, true);
    const std::vector<Extremum> minima = extremaOf(time, current, false);
    if (minima.size() < 3) return envelopes;
    for (const Extremum& upper : maxima) {
        if (upper.time < minima.front().time || upper.time > minima.back().time) continue;
        const double lower = quadraticAt(minima, upper.time);
        envelopes.time.push_back(upper.time);
        envelopes.ac.push_back(0.5 * (upper.value - lower));
        envelopes.dc.push_back(0.5 * (upper.value + lower));
    }
    return envelopes;
}

double AcEnvelope(const EnvelopeParameters& p, double U, double Xd, double t) {
    const double A1 = 1 / p.X1 - 1 / Xd, A2 = 1 / p.X2 - 1 / p.X1;
    return U * (1 / Xd + A1 * std::exp(-t / p.T1) + A2 * std::exp(-t / p.T2));
}

double DcComponent(const EnvelopeParameters& p, double t) { return p.dcInitial * std::exp(-t / p.Ta); }

EnvelopeParameters GraphicalEnvelopeParameters(const Envelopes& e, double U, double Xd) {
    const std::size_t n = e.time.size();
    if (n < 6)
        throw AnalysisError("The short-circuit test found " + std::to_string(n) +
                            " peaks of the phase current; it needs at least 6 (a longer test)");
    const double end = e.time.back();
    std::vector<double> x, y;
    for (std::size_t k = 0; k < n; ++k) {
        const double excess = e.ac[k] - U / Xd;
        if (e.time[k] >= 0.5 * end && excess > 0) x.push_back(e.time[k]), y.push_back(std::log(excess / U));
    }
    double a = 0, b = 0;
    if (!fitLine(x, y, a, b) || !(b < 0))
        throw AnalysisError("The ac envelope of the short-circuit current does not decay towards U/Xd");
    EnvelopeParameters p;
    const double A1 = std::exp(a);
    p.T1 = -1 / b;
    x.clear(), y.clear();
    for (std::size_t k = 0; k < n; ++k) {
        const double rest = e.ac[k] / U - 1 / Xd - A1 * std::exp(-e.time[k] / p.T1);
        if (e.time[k] <= 0.25 * end && rest > 0) x.push_back(e.time[k]), y.push_back(std::log(rest));
    }
    double A2 = 0;
    p.T2 = 0.05 * end;
    if (fitLine(x, y, a, b) && b < 0 && -1 / b < p.T1) A2 = std::exp(a), p.T2 = -1 / b;
    p.X1 = 1 / (A1 + 1 / Xd);
    p.X2 = 1 / (A2 + 1 / p.X1);
    x.clear(), y.clear();
    double sign = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (e.dc[k] != 0) x.push_back(e.time[k]), y.push_back(std::log(std::fabs(e.dc[k]))), sign += e.dc[k];
    if (!fitLine(x, y, a, b) || !(b < 0))
        throw AnalysisError("The dc component of the short-circuit current does not decay");
    p.dcInitial = std::copysign(std::exp(a), sign);
    p.Ta = -1 / b;
    return p;
}

EnvelopeParameters FitEnvelopes(const Envelopes& e, double U, double Xd, const EnvelopeParameters& start) {
    double ac[4] = {1 / start.X1 - 1 / Xd, 1 / start.X2 - 1 / start.X1, start.T1, start.T2};
    double dc[2] = {start.dcInitial, start.Ta};
    ceres::Problem acProblem, dcProblem;
    for (std::size_t k = 0; k < e.time.size(); ++k) {
        acProblem.AddResidualBlock(
            new ceres::AutoDiffCostFunction<AcResidual, 1, 4>(new AcResidual{e.time[k], e.ac[k], U, Xd}), nullptr, ac);
        dcProblem.AddResidualBlock(
            new ceres::AutoDiffCostFunction<DcResidual, 1, 2>(new DcResidual{e.time[k], e.dc[k]}), nullptr, dc);
    }
    acProblem.SetParameterLowerBound(ac, 2, 1e-6);
    acProblem.SetParameterLowerBound(ac, 3, 1e-6);
    dcProblem.SetParameterLowerBound(dc, 1, 1e-6);
    ceres::Solver::Summary acSummary, dcSummary;
    ceres::Solve(deterministicOptions(), &acProblem, &acSummary);
    ceres::Solve(deterministicOptions(), &dcProblem, &dcSummary);
    if (!acSummary.IsSolutionUsable() || !dcSummary.IsSolutionUsable())
        throw AnalysisError("The least-squares fit of the short-circuit envelopes failed: " +
                            (acSummary.IsSolutionUsable() ? dcSummary.message : acSummary.message));
    // The slower exponential is the transient one.
    if (ac[3] > ac[2]) std::swap(ac[0], ac[1]), std::swap(ac[2], ac[3]);
    EnvelopeParameters fit;
    fit.X1 = 1 / (ac[0] + 1 / Xd);
    fit.X2 = 1 / (ac[1] + 1 / fit.X1);
    fit.T1 = ac[2];
    fit.T2 = ac[3];
    fit.dcInitial = dc[0];
    fit.Ta = dc[1];
    double acSquares = 0, dcSquares = 0;
    for (std::size_t k = 0; k < e.time.size(); ++k) {
        const double ra = AcEnvelope(fit, U, Xd, e.time[k]) - e.ac[k];
        const double rd = DcComponent(fit, e.time[k]) - e.dc[k];
        acSquares += ra * ra, dcSquares += rd * rd;
    }
    fit.acResidual = rms(acSquares, e.time.size());
    fit.dcResidual = rms(dcSquares, e.time.size());
    return fit;
}

ShortCircuitTestResult RunShortCircuitTest(const ParameterTable& table, const RunSettings& settings, double duration,
                                           const std::atomic<bool>* cancelled) {
    auto throwIfCancelled = [cancelled] {
        if (cancelled && cancelled->load()) throw Cancelled("The short-circuit test was cancelled");
    };
    if (!(duration > 0) || duration > 100)
        throw AnalysisError("The short-circuit test lasts more than 0 and at most 100 s after the short");
    throwIfCancelled();
    const ShortCircuitScenario scenario = MakeShortCircuitScenario(table, settings, duration);
    throwIfCancelled();
    const ModelEvaluation model(scenario.table, scenario.settings);
    const ResultTable run = model.run(*scenario.settings.initialState, scenario.settings.duration);
    throwIfCancelled();

    ShortCircuitTestResult result;
    result.exact = StandardParametersOf(model);
    result.Xd = result.exact.exactD.X;
    // The short as the circuits see it: the first stored row whose terminal voltage is zero
    // (the circuits are driven by the voltages stored with the row).
    std::size_t first = 0;
    while (first < run.rowCount() && !(run(first, 0) > ShortCircuitTime && run(first, 15) == 0.0)) ++first;
    if (first == 0 || first == run.rowCount()) throw AnalysisError("The short-circuit test's run has no short circuit");
    result.U = run(first - 1, 15);
    result.currents = PhaseCurrentsOf(run, run(first, 0), model.constants().omegaS);
    result.envelopes = EnvelopesOf(result.currents.time, result.currents.a);
    result.graphical = GraphicalEnvelopeParameters(result.envelopes, result.U, result.Xd);
    throwIfCancelled();
    result.fitted = FitEnvelopes(result.envelopes, result.U, result.Xd, result.graphical);
    return result;
}

std::vector<ShortCircuitRow> ShortCircuitRows(const ShortCircuitTestResult& r) {
    const AxisStandardParameters& d = r.exact.exactD;
    const std::size_t second = d.order >= 2 ? 1 : 0;
    return {
        {"X'd", "p.u.", r.fitted.X1, d.Xk[0]}, {"X''d", "p.u.", r.fitted.X2, d.Xk[second]},
        {"T'd", "s", r.fitted.T1, d.Tk[0]},    {"T''d", "s", r.fitted.T2, d.Tk[second]},
        {"Ta", "s", r.fitted.Ta, r.exact.Ta},
    };
}

}  // namespace gentrans
