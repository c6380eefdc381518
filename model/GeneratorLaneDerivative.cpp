#include "model/GeneratorLaneDerivative.h"

#include <cfenv>

namespace gentrans {

bool GeneratorFitsLane(const ModelConstantsRecord& c) {
    const int callerFlags = std::fetestexcept(FE_ALL_EXCEPT);
    ClearFloatingPointFlags();
    double kT = ((c.p * c.psiB) * c.Ib) / c.torqueBase;
    double rotorFactor = c.p / (2.0 * c.J);
    double fieldVoltageScale = ((c.Iwn * c.cw) * c.ksi) * c.kF;
    double decayRate = c.omegaN * c.b;
    FloatingPointBarrier(kT);
    FloatingPointBarrier(rotorFactor);
    FloatingPointBarrier(fieldVoltageScale);
    FloatingPointBarrier(decayRate);
    FloatingPointBarrier();
    const bool faults = std::fetestexcept(FloatingPointFaultFlags) != 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (callerFlags) std::feraiseexcept(callerFlags);
    // The lane equations have no transformer: such runs go one at a time.
    return !faults && c.Lt == 0.0;
}

}  // namespace gentrans
