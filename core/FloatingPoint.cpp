/*
 * Slow-path side of the sticky-flag scheme: one function resets the flags before a computation,
 * the other turns what it raised into one exception.
 */
#include "core/FloatingPoint.h"

#include <cfenv>

#include "core/Error.h"

namespace gentrans {

void ClearFloatingPointFlags() {
    FloatingPointBarrier();
    std::feclearexcept(FE_ALL_EXCEPT);
}

void ThrowRaisedFloatingPointFault() {
    FloatingPointBarrier();
    const int raised = std::fetestexcept(FloatingPointFaultFlags);
    if (raised == 0) return;
    // Cleared before the throw, so a handler's next test does not see this fault again.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_DIVBYZERO) throw FloatingPointError("Floating point division by zero");
    if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
    throw FloatingPointError("Invalid floating point operation");
}

}  // namespace gentrans
