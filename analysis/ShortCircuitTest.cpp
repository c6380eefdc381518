/*
 * Turns a simulated sudden short circuit into reactances and time constants, once by straight
 * lines through logarithms and once by least squares, and sets the fitted ones beside the exact
 * values of the same machine. RunShortCircuitTest drives the chain in a fixed order: the run gives
 * the currents, the currents give the ac and dc envelopes, the graphical values are read off the
 * envelopes, and the fit starts from the graphical values. The steps share no state; each works on
 * the results handed to it. From the currents on, time counts from the short. A record that is too
 * short or does not decay ends in an AnalysisError.
 */
#include "analysis/ShortCircuitTest.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/ShortCircuitScenario.h"
#include "core/Error.h"
#include "model/ModelConstants.h"

namespace gentrans {
namespace {

constexpr double TwoThirdsPi = 2.0943951023931957;

using Complex = std::complex<double>;

// Passes of the moving average: each squares the leak of a decaying rotor-frequency term
// (about 1/(omegaS Ta) a pass).
constexpr int FilterPasses = 3;

// The smallest whole number of samples that spans a whole number of periods (up to 12), or the
// nearest to one period when none does.
std::size_t windowOf(double samplesPerPeriod) {
    // With 33 1/3 samples a period, one and two periods miss a whole number and three give 100, so
    // the window is 100. A window that is not a whole number of periods would let the
    // rotor-frequency terms leak through.
    for (int periods = 1; periods <= 12; ++periods) {
        const double samples = periods * samplesPerPeriod;
        if (std::abs(samples - std::round(samples)) <= 1e-6 * samples) return std::size_t(std::round(samples));
    }
    // At 20.03 samples a period no multiple up to 12 is whole within the tolerance, so the window
    // is 20 and the repeated passes have to hold down the remaining leak.
    return std::size_t(std::max(2.0, std::round(samplesPerPeriod)));
}

// FilterPasses centred moving averages of `width` samples; entry j belongs to sample
// j + FilterPasses (width - 1)/2.
std::vector<Complex> filtered(std::vector<Complex> values, std::size_t width) {
    for (int pass = 0; pass < FilterPasses; ++pass) {
        // Each pass shortens the series by width - 1, so a series can be long enough for the first
        // pass and too short for a later one. The empty result means no filtered value exists.
        if (values.size() < width) return {};
        std::vector<Complex> next(values.size() - width + 1);
        Complex sum = 0;
        for (std::size_t i = 0; i < width; ++i) sum += values[i];
        next[0] = sum / double(width);
        for (std::size_t j = 1; j < next.size(); ++j) {
            // The running sum takes in the newest sample and drops the oldest, which keeps a pass
            // linear in the length whatever the width.
            sum += values[j + width - 1] - values[j - 1];
            next[j] = sum / double(width);
        }
        values = std::move(next);
    }
    return values;
}

// What the filter makes of e^(mu t): its gain, the same at every time.
Complex filterGain(Complex mu, std::size_t width, double h) {
    // The offsets lie symmetrically about the window's centre, so an exponential comes out as
    // itself times this constant. The power stands for the repeated passes, each of which
    // multiplies by the same factor.
    Complex sum = 0;
    for (std::size_t i = 0; i < width; ++i) sum += std::exp(mu * ((double(i) - 0.5 * double(width - 1)) * h));
    return std::pow(sum / double(width), FilterPasses);
}

// The complex amplitude c of c g e^(mu t) nearest to the values in least squares.
Complex amplitudeOf(const std::vector<Complex>& values, const std::vector<double>& time, Complex mu, Complex gain) {
    // With one complex unknown the normal equation is a single division, sum conj(g) v / sum
    // |g|^2. The time list must match the values entry by entry and must not be empty, or the
    // result is 0/0.
    Complex numerator = 0;
    double denominator = 0;
    for (std::size_t j = 0; j < values.size(); ++j) {
        const Complex g = gain * std::exp(mu * time[j]);
        numerator += std::conj(g) * values[j];
        denominator += std::norm(g);
    }
    return numerator / denominator;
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
    // When all x coincide there is no slope. On this path, as with too few points, a and b keep
    // their former values, so callers must test the result before they use them.
    if (!(sxx > 0)) return false;
    b = sxy / sxx;
    a = my - b * mx;
    return true;
}

// One sample's misfit of the ac envelope. The unknowns p are the two steps of 1/X, their two time
// constants and kappa, in that order; U and Xd are fixed. The quadrature term stands on the side
// of the data, so kappa corrects the measured envelope and leaves the standard's form as it is.
// The template lets Ceres evaluate the same expression with its differentiating number type.
struct AcResidual {
    double t, ac, quadrature, U, Xd;
    template <class T>
    bool operator()(const T* const p, T* residual) const {
        residual[0] =
            T(U) * (T(1.0 / Xd) + p[0] * exp(-T(t) / p[2]) + p[1] * exp(-T(t) / p[3])) - (T(ac) + p[4] * T(quadrature));
        return true;
    }
};

// One sample's misfit of the dc component, with p the signed initial value and Ta. It is taken on
// the values themselves and not on their logarithms, so the large early samples weigh most.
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

// Reads time, Id, Iq and delta from columns 0, 1, 5 and 10. The first row at or after shortTime
// fixes delta0, so theta is zero there when that row lies exactly at shortTime. If no row reaches
// shortTime the result is empty, which EnvelopesOf refuses.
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
        currents.d.push_back(Id), currents.q.push_back(Iq), currents.theta.push_back(theta);
        currents.a.push_back(phase(theta));
        currents.b.push_back(phase(theta - TwoThirdsPi));
        currents.c.push_back(phase(theta + TwoThirdsPi));
    }
    return currents;
}

// Finds the oscillating part of the current where the filter can see it, then extrapolates it back
// to the short and subtracts it there. The spacing of the first two samples is used for the whole
// record, so the samples must be evenly spaced.
Envelopes EnvelopesOf(const PhaseCurrents& currents, double omegaS) {
    const std::size_t n = currents.time.size();
    if (n < 3) throw AnalysisError("The short-circuit test's record has " + std::to_string(n) + " samples");
    const double h = currents.time[1] - currents.time[0];
    const std::size_t width = windowOf(2 * std::numbers::pi / (omegaS * h));
    // For a window of 20 samples this is 57: the filter reaches 28.5 samples to either side, and
    // the filtered series is 57 entries shorter than the record.
    const std::size_t delay = FilterPasses * (width - 1);  // twice the filter's half span
    std::vector<Complex> y(n), v(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Complex z(currents.d[k], currents.q[k]);
        const Complex turn = std::polar(1.0, currents.theta[k]);
        // Turning forward brings the dc vector nearly to rest and sets the ac part spinning at
        // rotor frequency, where the filter removes it. Turning backward does the same for the
        // second-harmonic term.
        y[k] = z * turn, v[k] = z * std::conj(turn);
    }
    const std::vector<Complex> slowY = filtered(y, width), slowV = filtered(v, width);
    // Kept from where the filter no longer reaches back to the fast transients right after the
    // short (its span once more) while the dc component stands above the record's own error.
    std::vector<double> time;
    std::vector<Complex> dcVector, second;
    // Entry j averages samples j to j + delay, so starting at delay leaves out the first delay
    // samples altogether. The size is tested first, so slowY[delay] is read only when it exists.
    // The limit of 1e-4 is reached after about 9.2 time constants, as ln(10^4) = 9.21.
    for (std::size_t j = delay; j < slowY.size() && std::abs(slowY[j]) >= 1e-4 * std::abs(slowY[delay]); ++j) {
        // An entry belongs to the centre of its span. With delay 57, entry 57 lies at sample 85.5,
        // which is time[85] plus half a step.
        time.push_back(currents.time[j + delay / 2] + (delay % 2 ? 0.5 * h : 0.0));
        dcVector.push_back(slowY[j]), second.push_back(slowV[j]);
    }
    if (time.size() < 10)
        throw AnalysisError("The short-circuit test's record is too short to separate its dc component (" +
                            std::to_string(n) + " samples, the filter needs " + std::to_string(2 * delay + 10) + ")");
    // mu from ln|dc| and the unwrapped phase of the dc vector, straight lines in t.
    std::vector<double> magnitude, phase;
    double turned = 0;
    for (std::size_t j = 0; j < dcVector.size(); ++j) {
        if (!(std::abs(dcVector[j]) > 0)) throw AnalysisError("The short-circuit current has no dc component");
        magnitude.push_back(std::log(std::abs(dcVector[j])));
        const double angle = std::arg(dcVector[j]);
        // The remainder picks the shortest turn: from 3.1 to -3.1 rad the raw difference is -6.2,
        // which becomes +0.083. This holds as long as the vector turns by less than half a
        // revolution between samples.
        if (j > 0) turned += std::remainder(angle - std::arg(dcVector[j - 1]), 2 * std::numbers::pi);
        phase.push_back(std::arg(dcVector[0]) + turned);
    }
    double a = 0, decay = 0, phase0 = 0, rotation = 0;
    if (!fitLine(time, magnitude, a, decay) || !fitLine(time, phase, phase0, rotation) || !(decay < 0))
        throw AnalysisError("The dc component of the short-circuit current does not decay");
    const Complex mu(decay, rotation);
    const Complex gainDc = filterGain(mu, width, h), gainSecond = filterGain(std::conj(mu), width, h);
    const Complex b = amplitudeOf(dcVector, time, mu, gainDc);
    const Complex secondAmplitude = amplitudeOf(second, time, std::conj(mu), gainSecond);

    Envelopes e;
    const double scale = 1.0 / std::sqrt(3.0);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = currents.time[k];
        const Complex turn = std::polar(1.0, currents.theta[k]);
        // Both amplitudes have the filter's gain divided out, so the formula holds at every
        // sample, including those near the short for which the filter gave no value. The turns
        // here undo the ones applied before filtering.
        const Complex oscillating =
            secondAmplitude * std::exp(std::conj(mu) * t) * turn + b * std::exp(mu * t) * std::conj(turn);
        const Complex ac = Complex(currents.d[k], currents.q[k]) - oscillating;
        e.time.push_back(t);
        e.ac.push_back(-ac.real() * scale);
        e.quadrature.push_back(-ac.imag() * scale);
    }
    // The sign is fixed once for the whole record: with b = 2 phase a starts at -2/sqrt(3), so the
    // dc values are negative throughout.
    const double sign = b.real() > 0 ? -1.0 : 1.0;  // phase a's share at the short, -Re(b)/sqrt(3)
    const double gain = std::abs(gainDc);
    for (std::size_t j = 0; j < time.size(); ++j) {
        e.dcTime.push_back(time[j]);
        e.dc.push_back(sign * std::abs(dcVector[j]) / gain * scale);
    }
    return e;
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
                            " samples of the ac envelope; it needs at least 6 (a longer test)");
    const double end = e.time.back();
    std::vector<double> x, y;
    for (std::size_t k = 0; k < n; ++k) {
        const double excess = e.ac[k] - U / Xd;
        // Samples at or below U/Xd have no logarithm and are left out. In the second half the
        // faster exponential is taken to have died away, so the line's intercept is ln A1 and its
        // slope -1/T1.
        if (e.time[k] >= 0.5 * end && excess > 0) x.push_back(e.time[k]), y.push_back(std::log(excess / U));
    }
    double a = 0, b = 0;
    if (!fitLine(x, y, a, b) || !(b < 0))
        throw AnalysisError("The ac envelope of the short-circuit current does not decay towards U/Xd");
    EnvelopeParameters p;
    const double A1 = std::exp(a);
    p.T1 = -1 / b;
    x.clear(), y.clear();
    // From the short while the rest stands clear of the transient line's own error: down to 5 % of
    // its start, within the first quarter.
    const double first = e.ac[0] / U - 1 / Xd - A1;
    for (std::size_t k = 0; k < n && e.time[k] <= 0.25 * end; ++k) {
        const double rest = e.ac[k] / U - 1 / Xd - A1 * std::exp(-e.time[k] / p.T1);
        if (!(rest > 0.05 * first)) break;
        x.push_back(e.time[k]), y.push_back(std::log(rest));
    }
    double A2 = 0;
    // Kept when the early samples give no line, or one that does not decay faster than the
    // transient. With A2 = 0 the two reactances come out equal, while T2 stays positive and so
    // remains a usable start for the fit.
    p.T2 = 0.05 * end;
    if (fitLine(x, y, a, b) && b < 0 && -1 / b < p.T1) A2 = std::exp(a), p.T2 = -1 / b;
    p.X1 = 1 / (A1 + 1 / Xd);
    p.X2 = 1 / (A2 + 1 / p.X1);
    x.clear(), y.clear();
    double sign = 0;
    // The logarithm loses the sign, so the sum of the values decides it and copysign puts it back
    // on the intercept. Exact zeros are skipped because they have no logarithm.
    for (std::size_t k = 0; k < e.dc.size(); ++k)
        if (e.dc[k] != 0) x.push_back(e.dcTime[k]), y.push_back(std::log(std::fabs(e.dc[k]))), sign += e.dc[k];
    if (!fitLine(x, y, a, b) || !(b < 0))
        throw AnalysisError("The dc component of the short-circuit current does not decay");
    p.dcInitial = std::copysign(std::exp(a), sign);
    p.Ta = -1 / b;
    return p;
}

EnvelopeParameters FitEnvelopes(const Envelopes& e, double U, double Xd, const EnvelopeParameters& start) {
    if (e.time.size() < 6 || e.dc.size() < 2 || e.quadrature.size() != e.time.size() || e.dcTime.size() != e.dc.size())
        throw AnalysisError("The short-circuit test has too few points of its envelopes to fit them");
    // The solver works on the steps of 1/X instead of the reactances, which makes the model linear
    // in them; the reactances are rebuilt after the solve.
    double ac[5] = {1 / start.X1 - 1 / Xd, 1 / start.X2 - 1 / start.X1, start.T1, start.T2, start.kappa};
    double dc[2] = {start.dcInitial, start.Ta};
    ceres::Problem acProblem, dcProblem;
    // The problems own the cost functions and keep pointers to ac and dc, into which Ceres writes
    // the solution, so both arrays must outlive the solves.
    for (std::size_t k = 0; k < e.time.size(); ++k)
        acProblem.AddResidualBlock(new ceres::AutoDiffCostFunction<AcResidual, 1, 5>(
                                       new AcResidual{e.time[k], e.ac[k], e.quadrature[k], U, Xd}),
                                   nullptr, ac);
    for (std::size_t k = 0; k < e.dc.size(); ++k)
        dcProblem.AddResidualBlock(
            new ceres::AutoDiffCostFunction<DcResidual, 1, 2>(new DcResidual{e.dcTime[k], e.dc[k]}), nullptr, dc);
    // The lower bounds keep t/T finite while the solver searches. The starting values must lie
    // within the bounds, since Ceres refuses an infeasible start.
    acProblem.SetParameterLowerBound(ac, 2, 1e-6);
    acProblem.SetParameterLowerBound(ac, 3, 1e-6);
    acProblem.SetParameterLowerBound(ac, 4, -0.1);
    acProblem.SetParameterUpperBound(ac, 4, 0.1);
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
    // X1 has to come first, from the slower step alone, because the second step is counted from
    // 1/X1. That is why amplitudes and time constants are swapped together.
    fit.X1 = 1 / (ac[0] + 1 / Xd);
    fit.X2 = 1 / (ac[1] + 1 / fit.X1);
    fit.T1 = ac[2];
    fit.T2 = ac[3];
    fit.kappa = ac[4];
    fit.dcInitial = dc[0];
    fit.Ta = dc[1];
    double acSquares = 0, dcSquares = 0;
    for (std::size_t k = 0; k < e.time.size(); ++k) {
        // Kappa is applied to the data as in AcResidual, so the reported rms measures what the
        // solver minimised.
        const double ra = AcEnvelope(fit, U, Xd, e.time[k]) - (e.ac[k] + fit.kappa * e.quadrature[k]);
        acSquares += ra * ra;
    }
    for (std::size_t k = 0; k < e.dc.size(); ++k) {
        const double rd = DcComponent(fit, e.dcTime[k]) - e.dc[k];
        dcSquares += rd * rd;
    }
    fit.acResidual = rms(acSquares, e.time.size());
    fit.dcResidual = rms(dcSquares, e.dc.size());
    return fit;
}

ShortCircuitTestResult RunShortCircuitTest(const ParameterTable& table, const RunSettings& settings, double duration,
                                           const std::atomic<bool>* cancelled) {
    auto throwIfCancelled = [cancelled] { ThrowIfCancelled(cancelled, "The short-circuit test was cancelled"); };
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
    {
        const ModelConstantsRecord& c = model.constants();
        const AxisCircuit d = DAxisCircuit(model.inductanceParameters(), c.Lad, c.Rf, c.RD1, c.RD2);
        const AxisCircuit q = QAxisCircuit(model.inductanceParameters(), c.Laq, c.RQ1, c.RQ2, c.RQ3);
        result.exactTa = StatorDcTimeConstant(d, q, c.R, c.omegaN, c.omegaS / c.omegaN);
    }
    // The short as the circuits see it: the first stored row whose terminal voltage is zero
    // (the circuits are driven by the voltages stored with the row).
    std::size_t first = 0;
    while (first < run.rowCount() && !(run(first, 0) > ShortCircuitTime && run(first, 15) == 0.0)) ++first;
    // A short in row 0 would leave no earlier row to read the voltage from, and reaching the row
    // count means that no row met the condition.
    if (first == 0 || first == run.rowCount()) throw AnalysisError("The short-circuit test's run has no short circuit");
    result.U = run(first - 1, 15);
    // The time of the row found is passed, not ShortCircuitTime, because the first row with zero
    // voltage comes later than that. Time and theta are then both zero at the first sample.
    result.currents = PhaseCurrentsOf(run, run(first, 0), model.constants().omegaS);
    result.envelopes = EnvelopesOf(result.currents, model.constants().omegaS);
    result.graphical = GraphicalEnvelopeParameters(result.envelopes, result.U, result.Xd);
    throwIfCancelled();
    result.fitted = FitEnvelopes(result.envelopes, result.U, result.Xd, result.graphical);
    return result;
}

// With a single d-axis step, last is 0 and the subtransient rows repeat the exact values of the
// transient ones.
std::vector<ShortCircuitRow> ShortCircuitRows(const ShortCircuitTestResult& r) {
    const AxisStandardParameters& d = r.exact.exactD;
    const std::size_t last = d.order >= 2 ? std::size_t(d.order - 1) : 0;
    std::size_t strongest = last;
    double step = 0;
    // For Xk = 0.3, 0.25, 0.15 the steps of 1/X are 0.67 and 2.67, so strongest is 2. On a tie the
    // earlier step is kept.
    for (std::size_t k = 1; k <= last; ++k)
        if (const double s = std::abs(1 / d.Xk[k] - 1 / d.Xk[k - 1]); s > step) step = s, strongest = k;
    return {
        {"X'd", "p.u.", r.fitted.X1, d.Xk[0]}, {"X''d", "p.u.", r.fitted.X2, d.Xk[last]},
        {"T'd", "s", r.fitted.T1, d.Tk[0]},    {"T''d", "s", r.fitted.T2, d.Tk[strongest]},
        {"Ta", "s", r.fitted.Ta, r.exactTa},
    };
}

}  // namespace gentrans
