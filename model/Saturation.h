#pragma once

#include "model/ModelConstants.h"

namespace gentrans {

// Saturation characteristics of the magnetising inductances: the inductance falls as the stator
// current of the axis grows. x is the relative stator current of the axis (Id or Iq), the
// result a relative inductance (slopes: per unit of relative current). Only Lad, Laq and
// dqSameNonlinearity are read.
//
//   Ladr(x) = Lad * (0.506 + 1 / (2.186 x^4 + 2.001))   even in x, at least 0.506 Lad
//   Laqr(x) = Laq * (0.463 + 1 / (7.038 x^3 + 1.831))   pole near x = -0.638
//
// With dqSameNonlinearity the q functions return the d ones (Lad scale included).
// Nothing is checked: at the q pole the division raises the floating-point flag.
//
// Inline: the nonlinear right-hand side calls them several times per evaluation.
// Results must match to the last bit, so each function keeps its own order of operations: the
// slopes form their denominators as (c x^(n-1)) x + d, the characteristics as c x^n + d, which
// can round differently. Do not share them.

inline double Ladr(const ModelConstantsRecord& constants, double x) {
    const double x4 = ((x * x) * x) * x;
    const double denominator = 2.186 * x4 + 2.001;
    return (1.0 / denominator + 0.506) * constants.Lad;
}

inline double dLadr(const ModelConstantsRecord& constants, double x) {
    const double x3 = (x * x) * x;
    const double denominator = (2.186 * x3) * x + 2.001;
    return ((-constants.Lad * 2.186) * (4.0 * x3)) / denominator / denominator;
}

inline double Laqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return Ladr(constants, x);
    const double x3 = (x * x) * x;
    const double denominator = 7.038 * x3 + 1.831;
    return (1.0 / denominator + 0.463) * constants.Laq;
}

inline double dLaqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return dLadr(constants, x);
    const double x2 = x * x;
    const double denominator = (7.038 * x2) * x + 1.831;
    return ((-constants.Laq * 7.038) * (3.0 * x2)) / denominator / denominator;
}

}  // namespace gentrans
