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
double Ladr(const ModelConstantsRecord& constants, double x);
double dLadr(const ModelConstantsRecord& constants, double x);
double Laqr(const ModelConstantsRecord& constants, double x);
double dLaqr(const ModelConstantsRecord& constants, double x);

}  // namespace gentrans
