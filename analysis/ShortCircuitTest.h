#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "analysis/StandardParameters.h"
#include "core/ResultTable.h"
#include "model/Calculate.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The phase currents of a run, from Id, Iq and the rotor angle theta (the d axis from the axis of
// phase a, electrical radians). Id and Iq are relative to In with I = sqrt(Id^2 + Iq^2)/sqrt(3),
// i.e. the power-invariant transformation; they count into the machine. The phase currents are
// given out of the machine (generator sense) relative to the rated peak sqrt(2) In:
//     ia = -(Id cos(theta) - Iq sin(theta)) / sqrt(3),  ib, ic with theta - 2 pi/3, theta + 2 pi/3,
// so that an ac component of amplitude U/X reads as U/X. theta follows the rotor,
// theta(t) = omegaS (t - t0) - (delta(t) - delta(t0)) (d delta/dt = omegaS - w), zero at the
// short (t0): the d axis then lies on phase a, whose current gets the whole dc component.
struct PhaseCurrents {
    std::vector<double> time;  // s from the short
    std::vector<double> a, b, c;
};
PhaseCurrents PhaseCurrentsOf(const ResultTable& run, double shortTime, double omegaS);

// The peaks of a phase current and the envelopes they give: at each maximum t_k (refined by the
// parabola through its three samples) the lower envelope is the quadratic through the three
// nearest minima; ac = (upper - lower)/2, dc = (upper + lower)/2. With the whole offset in the
// phase, the second harmonic of subtransient saliency falls on the same side at both peaks of a
// period and leaves the ac envelope.
struct Envelopes {
    std::vector<double> time, ac, dc;
};
Envelopes EnvelopesOf(const std::vector<double>& time, const std::vector<double>& current);

// The standard's form: ac(t) = U (1/Xd + (1/X'd - 1/Xd) e^(-t/T'd) + (1/X''d - 1/X'd) e^(-t/T''d)),
// dc(t) = D e^(-t/Ta). Xd and U are given (the test is too short for the sustained current).
struct EnvelopeParameters {
    double X1 = 0, X2 = 0, T1 = 0, T2 = 0;  // X'd, X''d, T'd, T''d
    double dcInitial = 0, Ta = 0;
    double acResidual = 0;  // rms of ac - fit over the peaks, p.u.
    double dcResidual = 0;
};
// The graphical method: ln(ac - U/Xd) against t, the straight tail (second half) for T'd, what the
// first quarter holds above it for T''d; ln|dc| for Ta.
EnvelopeParameters GraphicalEnvelopeParameters(const Envelopes& envelopes, double U, double Xd);
// Least squares from those starting values (Levenberg-Marquardt, time constants kept positive),
// the ac envelope and the dc component each on its own, as the standard separates them.
// Throws AnalysisError when there are too few peaks or the fit fails.
EnvelopeParameters FitEnvelopes(const Envelopes& envelopes, double U, double Xd, const EnvelopeParameters& start);
double AcEnvelope(const EnvelopeParameters& p, double U, double Xd, double t);
double DcComponent(const EnvelopeParameters& p, double t);

// The whole test: the short-circuit scenario (analysis/ShortCircuitScenario.h) run for `duration`
// seconds after the short, phase currents, envelopes, graphical and fitted parameters, and the
// exact standard parameters of the same table.
struct ShortCircuitTestResult {
    PhaseCurrents currents;
    Envelopes envelopes;
    double U = 0;   // the terminal voltage before the short
    double Xd = 0;  // from the standard parameters
    EnvelopeParameters graphical, fitted;
    MachineStandardParameters exact;
};
// When cancelled is given and set, ends with Cancelled("The short-circuit test was cancelled"):
// asked between the steps of the test (the run itself, at most a second or so, goes to its end).
ShortCircuitTestResult RunShortCircuitTest(const ParameterTable& table, const RunSettings& settings, double duration,
                                           const std::atomic<bool>* cancelled = nullptr);

// One line of the table: name, unit, the test's value, the exact value.
struct ShortCircuitRow {
    std::string name, unit;
    double test = 0, exact = 0;
};
std::vector<ShortCircuitRow> ShortCircuitRows(const ShortCircuitTestResult& result);

}  // namespace gentrans
