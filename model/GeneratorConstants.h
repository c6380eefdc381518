#pragma once

#include "model/ModelConstants.h"

namespace gentrans {

// The constants the generator's right-hand side reads, over its value type (one run: double;
// lanes: one run's constant in each lane), with the products of constants alone that it would
// otherwise form at every evaluation: the same operation on the same operands gives the same bits.
template <class V>
struct GeneratorConstantsOf {
    V omegaN, omegaS, Ub, Ls, Lt, R, Rf, RD1, RD2, RQ1, RQ2, RQ3, b, TI, p, D, torqueBase, K, Tw1, Tw2, Lad, Laq;
    V kT;                 // p psiB Ib / torqueBase
    V rotorFactor;        // p / (2 J)
    V fieldVoltageScale;  // Iwn cw ksi kF
    V decayRate;          // omegaN b
};
using GeneratorConstants = GeneratorConstantsOf<double>;

// The constants of a prepared model. faults receives the floating-point fault flags that forming
// the products raised (the caller's flags are kept as they were): they are raised again at every
// evaluation, so a run fails as if the products were formed there.
GeneratorConstants GeneratorConstantsFrom(const ModelConstantsRecord& constants, int& faults);

// Puts one run's constants into a lane.
template <class V>
void SetLaneConstants(GeneratorConstantsOf<V>& lanes, int lane, const GeneratorConstants& one) {
    static_assert(sizeof(GeneratorConstantsOf<V>) == sizeof(V) * (sizeof(GeneratorConstants) / sizeof(double)));
    constexpr int count = static_cast<int>(sizeof(GeneratorConstants) / sizeof(double));
    V* entries = reinterpret_cast<V*>(&lanes);
    const double* values = reinterpret_cast<const double*>(&one);
    for (int e = 0; e < count; ++e) entries[e][lane] = values[e];
}

}  // namespace gentrans
