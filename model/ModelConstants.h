#pragma once

#include <cmath>

#include "core/Vector.h"

namespace gentrans {

// The square root of 3, computed once at start.
inline const double Sqrt3 = std::sqrt(3.0);
// The stored constant 2*pi.
inline constexpr double TwoPi = 6.283185307179586;
// The double nearest to pi/2: the initial angles of a generator run and the limit of beta.
inline constexpr double HalfPi = 1.5707963267948966;

// The constants that the generator equations read, derived from ParameterValues (slot cN is
// table column N) and two options of the window. All zero (flags false) until a generator is
// prepared.
struct ModelConstantsRecord {
    int modelType = 0;  // rotor circuits kept per axis: c30 truncated toward zero
    double Pn = 0, fn = 0, Un = 0, In = 0;
    double omegaN = 0, omegaS = 0;
    double Iwn = 0, cw = 0, ksi = 0;
    double Ub = 0, Ib = 0, psiB = 0;
    double Us = 0, fs = 0;  // Us drops to 0 during a run once t > 4 s
    double R = 0, Rf = 0, RD1 = 0, RD2 = 0, RQ1 = 0, RQ2 = 0, RQ3 = 0;
    double Lad = 0, Laq = 0, Ls = 0;
    // The transformer between terminals and power system (Xtraf_r, c58) when that option is on;
    // 0 without it: the stator then meets the power system directly.
    double Lt = 0;
    double b = 0, p = 0, J = 0, D = 0, Tmr = 0, torqueBase = 0;
    double Ug_zad_r = 0, kF = 0, K = 0, TI = 0, Tw1 = 0, Tw2 = 0;
    bool separateWork = false;
    bool dqSameNonlinearity = false;
};

// p / (2 J): the equation of motion is written with twice the inertia.
inline double RotorFactor(const ModelConstantsRecord& constants) { return constants.p / (2.0 * constants.J); }

// c30 truncated toward zero. A value that does not fit an int (or NaN) throws
// FloatingPointError("Invalid floating point operation").
int TruncateModelType(double value);

// separateWork: the generator works alone (item "sepatated work" chosen).
void SetOperatingOptions(ModelConstantsRecord& constants, bool separateWork);
// Lt: c58 when the transformer is on, else 0. Throws Error naming the column for a negative value.
void SetTransformer(ModelConstantsRecord& constants, const Vector& parameterValues, bool transformer);
// modelType, Lad, Laq, Ls in this order.
void SetMagneticConstants(ModelConstantsRecord& constants, const Vector& parameterValues);
// The remaining fields in the fixed order Pn, Un, In, fn, omegaN, Us, fs, omegaS, p, torqueBase,
// Iwn, cw, ksi, kF, J, D, Tmr, b, R, Rf, RD1, RD2, RQ1, RQ2, RQ3, Tw1, Tw2, Ug_zad_r, K, TI, Ub,
// Ib, psiB. A floating-point fault (a zero fn) throws FloatingPointError right after the field
// that raised it; the fields after it keep their old values.
void SetRemainingConstants(ModelConstantsRecord& constants, const Vector& parameterValues);

}  // namespace gentrans
