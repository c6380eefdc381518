#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/InductanceMatrices.h"

namespace gentrans {

// The equivalent circuit of one axis as the standard parameters see it: the stator (index 0)
// and up to three rotor circuits, all inductances in per unit (= reactances at rated
// frequency), rotor resistances in per unit, time on the base 1/omegaN.
struct AxisCircuit {
    bool dAxis = true;
    int rotorCircuits = 0;                     // 1 to 3
    std::array<std::array<double, 4>, 4> L{};  // symmetric inductance matrix, stator first
    std::array<double, 3> rotorResistance{};   // of rotor circuits 1..rotorCircuits
};

// The circuits of both axes for the table's model type (1 to 3 rotor circuits per axis kept;
// below 1 counts as 1, above 3 as 3), magnetising inductances Lad and Laq unsaturated, mutual
// leakages included.
AxisCircuit DAxisCircuit(const InductanceParameters& parameters, double Lad, double RF, double RD1, double RD2);
AxisCircuit QAxisCircuit(const InductanceParameters& parameters, double Laq, double RQ1, double RQ2, double RQ3);

// Standard parameters of one axis, per unit and seconds. Index k = 0, 1, 2 is the transient,
// subtransient and third-order quantity (X'd, X''d, X'''d …); only the first rotorCircuits
// entries mean something.
struct AxisStandardParameters {
    int order = 0;                // number of rotor circuits
    double X = 0;                 // synchronous reactance Xd (Xq)
    std::array<double, 3> Xk{};   // X', X'', X'''
    std::array<double, 3> Tk0{};  // open-circuit time constants T'0, T''0, T'''0 (s)
    std::array<double, 3> Tk{};   // short-circuit time constants T', T'', T''' (s)
};

// Exact: the open-circuit time constants are the poles, the short-circuit ones the zeros of the
// operational inductance L(s) = L00 - (s/omegaN) L0r (Rr + (s/omegaN) Lrr)^-1 Lr0 of the axis
// with every rotor circuit short-circuited, so that
//     L(s) = X (1 + s T') (1 + s T'') … / ((1 + s T'0) (1 + s T''0) …),
// each list sorted from the slowest down. The reactances come from the partial fractions
//     1 / L(s) = 1/X + (1/X' - 1/X) s T' / (1 + s T') + (1/X'' - 1/X') s T'' / (1 + s T'') + …
// so the last one equals L(infinity), the stator inductance with all rotor circuits ideal.
// Throws Error when a kept rotor circuit has no positive resistance or the matrix of the
// rotor circuits is not positive definite.
AxisStandardParameters ExactStandardParameters(const AxisCircuit& circuit, double omegaN);

// Classical: one rotor circuit at a time, in the order of the table (field, D1, D2; Q1, Q2, Q3).
// Circuit k sees the circuits before it as ideal short circuits (resistance neglected) and
// those after it as open:
//     X^(k)  = L00 - L0r Lrr^-1 Lr0 over the circuits 1..k (X^(0) = X = L00),
//     T^(k)0 = (Lkk - Lk,<k L<k,<k^-1 L<k,k) / (omegaN Rk)    (the stator open),
//     T^(k)  = T^(k)0 X^(k) / X^(k-1).
// Without mutual leakages these are the textbook formulas, e.g. T'd0 = (Lad + Lfd) / (omegaN Rfd),
// X'd = Ll + Lad Lfd / (Lad + Lfd), X''d = Ll + 1 / (1/Lad + 1/Lfd + 1/L1d).
AxisStandardParameters ClassicalStandardParameters(const AxisCircuit& circuit, double omegaN);

// Both ways, both axes, for a prepared generator, and what the stator resistance adds: the
// negative-sequence reactance X2 = 2 X''d X''q / (X''d + X''q) (the last reactance of each axis,
// the harmonic mean: a stator flux at rest sees the rotor alternately through both) and the
// armature time constant Ta = X2 / (omegaN R), the decay of that flux, hence of the dc component
// of a short-circuit current, where every rotor circuit is ideal at rotor frequency (else see
// StatorDcTimeConstant). Ta is infinite for R = 0.
struct MachineStandardParameters {
    AxisStandardParameters exactD, exactQ, classicalD, classicalQ;
    double X2 = 0, X2classical = 0;
    double Ta = 0, TaClassical = 0;
};

// X2 and Ta of the two axes' last reactances (see MachineStandardParameters).
double NegativeSequenceReactance(const AxisStandardParameters& d, const AxisStandardParameters& q);
double ArmatureTimeConstant(double X2, double omegaN, double R);

// The decay of the dc component as the circuits give it: at constant speed (w/omegaN = speed) and
// shorted terminals, the stator and rotor flux linkages of both axes follow d psi/dt = A psi with
//     d psi_d/dt = omegaN (-R i_d) + w psi_q,   d psi_q/dt = omegaN (-R i_q) - w psi_d,
//     d psi_r/dt = omegaN (-R_r i_r),           i = L^-1 psi (each axis);
// a flux at rest in the stator is the complex pair of eigenvalues -1/Ta +/- j w' (w' near w), the
// other eigenvalues are real. Ta = X2/(omegaN R) takes every rotor circuit as ideal at rotor
// frequency; a damper whose time constant is not long against 1/omegaN is not, and then the two
// part (data set 2's Q3 circuit: 0.28 s against 0.25 s). Infinite for R = 0; throws Error when
// the pair is missing.
double StatorDcTimeConstant(const AxisCircuit& d, const AxisCircuit& q, double R, double omegaN, double speed);

class ModelEvaluation;
// From the prepared generator's unsaturated Lad, Laq, its winding parameters, resistances and
// model type, on omegaN = 2 pi fn.
MachineStandardParameters StandardParametersOf(const ModelEvaluation& model);

// One line of the readable table: the name (Xd, X'd, T''q0 …), unit, exact and classical value.
struct StandardParameterRow {
    std::string name;
    std::string unit;
    double exact = 0;
    double classical = 0;
};
std::vector<StandardParameterRow> StandardParameterRows(const MachineStandardParameters& parameters);

}  // namespace gentrans
