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
    std::vector<double> d, q, theta;  // Id, Iq and theta they came from
};
PhaseCurrents PhaseCurrentsOf(const ResultTable& run, double shortTime, double omegaS);

// The ac and dc components, separated in the rotor frame. With z = Id + j Iq and the phases
// -Re(z e^(j theta))/sqrt(3), -Re(z e^(j (theta -/+ 2 pi/3)))/sqrt(3):
//  - the ac component of the phases is the slowly varying part of z, the rotor circuits' real
//    modes;
//  - the dc component is a flux at rest in the stator, one complex mode pair of the circuits at
//    rated speed: z_osc = a e^(conj(mu) t) e^(j theta) + b e^(mu t) e^(-j theta), where
//    mu = -1/Ta - j Delta (Delta the slow backward turn of that flux). b e^(mu t), the slow part
//    of y = z e^(j theta), is the dc current vector; a e^(conj(mu) t), the slow part of
//    z e^(-j theta), makes the second harmonic of subtransient saliency.
// Three passes of a moving average over a whole number of periods (zero at every harmonic of
// the rotor frequency) give the slow parts of y and z e^(-j theta) away from the short; mu comes
// from the logarithm and the phase of the first, b and a by least squares with the filter's
// gain for e^(mu t) taken out. Subtracting z_osc from z then leaves the ac part at every sample,
// from the short on: ac = -Re(z - z_osc)/sqrt(3) along the d axis, and its quadrature
// -Im(z - z_osc)/sqrt(3) (the q axis' own ac transients, which the stator resistance couples
// into the d axis). dc = -|b e^(mu t)|/sqrt(3) with the sign of phase a at the short: the
// magnitude of the dc current vector, which decays with e^(-t/Ta) exactly, where a phase's
// share of it turns slowly with Delta.
struct Envelopes {
    std::vector<double> time, ac, quadrature;  // every sample from the short
    std::vector<double> dcTime, dc;            // where the filter has separated the dc component
};
// Throws AnalysisError when the record is too short for the filter or has no dc component.
Envelopes EnvelopesOf(const PhaseCurrents& currents, double omegaS);

// The standard's form: ac(t) = U (1/Xd + (1/X'd - 1/Xd) e^(-t/T'd) + (1/X''d - 1/X'd) e^(-t/T''d)),
// dc(t) = D e^(-t/Ta). Xd and U are given (the test is too short for the sustained current).
struct EnvelopeParameters {
    double X1 = 0, X2 = 0, T1 = 0, T2 = 0;  // X'd, X''d, T'd, T''d
    double dcInitial = 0, Ta = 0;
    double kappa = 0;       // the ac fitted is ac + kappa quadrature (about R/X''d)
    double acResidual = 0;  // rms of ac + kappa quadrature - fit, p.u.
    double dcResidual = 0;
};
// The graphical method: ln(ac - U/Xd) against t, the straight tail (second half) for T'd; what
// the first quarter holds above it, from the short down to 5 % of its start, for T''d; ln|dc| for Ta.
EnvelopeParameters GraphicalEnvelopeParameters(const Envelopes& envelopes, double U, double Xd);
// Least squares from those starting values (Levenberg-Marquardt, time constants kept positive),
// the ac envelope and the dc component each on its own, as the standard separates them. The ac
// fit takes one more unknown, kappa (|kappa| <= 0.1): through the stator resistance the q axis'
// ac transients, large in the quadrature, reach the d axis as about R/X''d times them, a term the
// standard's form has no room for.
// Throws AnalysisError when there are too few points or the fit fails.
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
    double exactTa = 0;  // StatorDcTimeConstant of the same circuits at the test's speed
};
// When cancelled is given and set, ends with Cancelled("The short-circuit test was cancelled"):
// asked between the steps of the test (the run itself, at most a second or so, goes to its end).
ShortCircuitTestResult RunShortCircuitTest(const ParameterTable& table, const RunSettings& settings, double duration,
                                           const std::atomic<bool>* cancelled = nullptr);

// One line of the table: name, unit, the test's value, the exact value. The exact X''d is the last
// reactance of the d axis (L(infinity), the initial ac current's), T''d the short-circuit time
// constant of the largest step below X'd: with three d-axis circuits the standard's two
// exponentials describe the transient one and the stronger of the other two. Ta is exactTa.
struct ShortCircuitRow {
    std::string name, unit;
    double test = 0, exact = 0;
};
std::vector<ShortCircuitRow> ShortCircuitRows(const ShortCircuitTestResult& result);

}  // namespace gentrans
