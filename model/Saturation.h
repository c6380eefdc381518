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
// Written once over the value type V (double for one run, Lanes<W> for lanes; see
// core/LaneValues.h) and inline: the nonlinear right-hand side calls them at every evaluation.
// Results must match to the last bit, so each function keeps its own order of operations: the
// slopes form their denominators as (c x^(n-1)) x + d, the characteristics as c x^n + d, which
// can round differently. Do not share them.

// Whole registers pass between always-inlined code only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <class V>
[[gnu::always_inline]] inline V MagnetisingD(const V& Lad, const V& x) {
    const V x4 = ((x * x) * x) * x;
    const V denominator = 2.186 * x4 + 2.001;
    return (1.0 / denominator + 0.506) * Lad;
}

template <class V>
[[gnu::always_inline]] inline V MagnetisingSlopeD(const V& Lad, const V& x) {
    const V x3 = (x * x) * x;
    const V denominator = (2.186 * x3) * x + 2.001;
    return ((-Lad * 2.186) * (4.0 * x3)) / denominator / denominator;
}

template <class V>
[[gnu::always_inline]] inline V MagnetisingQ(const V& Laq, const V& x) {
    const V x3 = (x * x) * x;
    const V denominator = 7.038 * x3 + 1.831;
    return (1.0 / denominator + 0.463) * Laq;
}

template <class V>
[[gnu::always_inline]] inline V MagnetisingSlopeQ(const V& Laq, const V& x) {
    const V x2 = x * x;
    const V denominator = (7.038 * x2) * x + 1.831;
    return ((-Laq * 7.038) * (3.0 * x2)) / denominator / denominator;
}

inline double Ladr(const ModelConstantsRecord& constants, double x) { return MagnetisingD(constants.Lad, x); }

inline double dLadr(const ModelConstantsRecord& constants, double x) { return MagnetisingSlopeD(constants.Lad, x); }

inline double Laqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return Ladr(constants, x);
    return MagnetisingQ(constants.Laq, x);
}

inline double dLaqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return dLadr(constants, x);
    return MagnetisingSlopeQ(constants.Laq, x);
}

// The magnetising inductance L and the incremental one Ldyn = L + L' * (((i0 + i1) + i2) + i3)
// of both axes for the state x (x[1..4] the d axis currents, x[5..8] the q axis ones).
// dqSame: the q axis follows the d characteristic, Lad included.
template <class V>
[[gnu::always_inline]] inline void SaturatedInductances(const V& Lad, const V& Laq, bool dqSame, const V* x, V& Ld,
                                                        V& LdynD, V& Lq, V& LdynQ) {
    Ld = MagnetisingD(Lad, x[1]);
    const V slopeD = MagnetisingSlopeD(Lad, x[1]);
    LdynD = Ld + slopeD * (((x[1] + x[2]) + x[3]) + x[4]);
    V slopeQ;
    if (dqSame) {
        Lq = MagnetisingD(Lad, x[5]);
        slopeQ = MagnetisingSlopeD(Lad, x[5]);
    } else {
        Lq = MagnetisingQ(Laq, x[5]);
        slopeQ = MagnetisingSlopeQ(Laq, x[5]);
    }
    LdynQ = Lq + slopeQ * (((x[5] + x[6]) + x[7]) + x[8]);
}

#pragma GCC diagnostic pop

}  // namespace gentrans
