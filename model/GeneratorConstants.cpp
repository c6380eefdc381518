/*
 * Copies the constants the generator equations read and forms four products of them in advance,
 * collecting the floating-point faults this raises apart from the caller's own.
 */
#include "model/GeneratorConstants.h"

#include <cfenv>

#include "core/FloatingPoint.h"

namespace gentrans {

GeneratorConstants GeneratorConstantsFrom(const ModelConstantsRecord& c, int& faults) {
    GeneratorConstants k{};
    k.omegaN = c.omegaN;
    k.omegaS = c.omegaS;
    k.Ub = c.Ub;
    k.Ls = c.Ls;
    k.Lt = c.Lt;
    k.R = c.R;
    k.Rf = c.Rf;
    k.RD1 = c.RD1;
    k.RD2 = c.RD2;
    k.RQ1 = c.RQ1;
    k.RQ2 = c.RQ2;
    k.RQ3 = c.RQ3;
    k.b = c.b;
    k.TI = c.TI;
    k.p = c.p;
    k.D = c.D;
    k.torqueBase = c.torqueBase;
    k.K = c.K;
    k.Tw1 = c.Tw1;
    k.Tw2 = c.Tw2;
    k.Lad = c.Lad;
    k.Laq = c.Laq;

    // Exception flags are sticky: without saving and clearing them, an earlier overflow would be
    // reported as a fault of these products.
    const int callerFlags = std::fetestexcept(FE_ALL_EXCEPT);
    ClearFloatingPointFlags();
    k.kT = ((c.p * c.psiB) * c.Ib) / c.torqueBase;
    k.rotorFactor = RotorFactor(c);
    k.fieldVoltageScale = ((c.Iwn * c.cw) * c.ksi) * c.kF;
    k.decayRate = c.omegaN * c.b;
    // The compiler may move arithmetic past a flag read; the barriers keep the products ahead of
    // the fetestexcept below.
    FloatingPointBarrier(k.kT);
    FloatingPointBarrier(k.rotorFactor);
    FloatingPointBarrier(k.fieldVoltageScale);
    FloatingPointBarrier(k.decayRate);
    FloatingPointBarrier();
    faults = std::fetestexcept(FloatingPointFaultFlags);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (callerFlags) std::feraiseexcept(callerFlags);
    return k;
}

}  // namespace gentrans
