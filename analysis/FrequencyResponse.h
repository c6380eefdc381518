#pragma once

#include <complex>
#include <vector>

#include "analysis/StandardParameters.h"

namespace gentrans {

class ModelEvaluation;

// The standstill frequency response of one axis circuit (stator and rotor circuits of
// AxisCircuit, unsaturated), s = j 2 pi f with f in Hz:
//     L(s)  = L00 - (s/omegaN) L0r (Rr + (s/omegaN) Lrr)^-1 Lr0        (p.u., = X at rated f)
//     sG(s) = (s/omegaN) [(Rr + (s/omegaN) Lrr)^-1 Lr0]_field           (d axis only)
// sG is the field current per unit of stator current with the field short-circuited, counted in
// the generator sense of the stator (a stator current out of the machine drives a positive field
// current), as the standstill test measures it. L(0) = X, L(infinity) = the last reactance; the
// poles and zeros of L are the exact open- and short-circuit time constants. The linear solve per
// frequency is a partial-pivoting LU of the complex (Rr + (s/omegaN) Lrr): no symmetry assumed.
std::complex<double> OperationalInductance(const AxisCircuit& circuit, double omegaN, double frequencyHz);
std::complex<double> ArmatureToFieldTransfer(const AxisCircuit& dAxis, double omegaN, double frequencyHz);

// The logarithmic grid of `pointsPerDecade` points per decade from `lowestHz` to `highestHz`, both
// included: 10^(log10(low) + k / pointsPerDecade).
std::vector<double> LogFrequencyGrid(double lowestHz, double highestHz, int pointsPerDecade);

// Ld(jw), Lq(jw) and sG(jw) of a prepared generator (unsaturated Lad, Laq, as the standard
// parameters) at every frequency of the grid.
struct FrequencyResponse {
    std::vector<double> frequency;  // Hz
    std::vector<std::complex<double>> Ld, Lq, sG;
};
FrequencyResponse StandstillFrequencyResponse(const ModelEvaluation& model, const std::vector<double>& frequencyHz);

// Magnitude and phase (degrees, in (-180, 180]) of one response value.
double MagnitudeOf(std::complex<double> value);
double PhaseDegreesOf(std::complex<double> value);

}  // namespace gentrans
