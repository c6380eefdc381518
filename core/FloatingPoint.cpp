#include "core/FloatingPoint.h"

#include <cfenv>

#include "core/Error.h"

namespace gentrans {

void ClearFloatingPointFlags() {
    FloatingPointBarrier();
    std::feclearexcept(FE_ALL_EXCEPT);
}

void ThrowOnFloatingPointFault() {
    FloatingPointBarrier();
    const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    if (raised == 0) return;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_DIVBYZERO) throw FloatingPointError("Floating point division by zero");
    if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
    throw FloatingPointError("Invalid floating point operation");
}

}  // namespace gentrans
