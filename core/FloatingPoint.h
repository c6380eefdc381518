#pragma once

#include <cfenv>

namespace gentrans {

// The program treats division by zero, invalid operations and overflow as failures of the
// command that computes them. Instead of trapping, computations clear the sticky IEEE flags
// before they start and test them at checkpoints; a raised flag becomes a FloatingPointError.
void ClearFloatingPointFlags();

// Keeps the compiler from moving pending stores of results past a flag test.
inline void FloatingPointBarrier() { asm volatile("" ::: "memory"); }
// Forces a value held in a register to be computed before the next flag test.
inline void FloatingPointBarrier(double& value) { asm volatile("" : "+x"(value)); }

inline constexpr int FloatingPointFaultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

// std::fetestexcept(FloatingPointFaultFlags), inline: the integrator asks after every stage,
// and the library call cost a fifth of a linear generator step. Reads the SSE and the x87
// flags, as the library does.
inline int RaisedFloatingPointFaults() {
#if defined(__x86_64__)
    unsigned int sseStatus;
    unsigned short x87Status;
    asm volatile("stmxcsr %0" : "=m"(sseStatus)::"memory");
    asm volatile("fnstsw %0" : "=am"(x87Status)::"memory");
    return static_cast<int>((sseStatus | x87Status) & FloatingPointFaultFlags);
#else
    FloatingPointBarrier();
    return std::fetestexcept(FloatingPointFaultFlags);
#endif
}

// Throws FloatingPointError for the raised flags (see ThrowOnFloatingPointFault) and clears
// them; returns if none is raised.
void ThrowRaisedFloatingPointFault();

// Throws FloatingPointError with "Floating point division by zero", "Floating point overflow"
// or "Invalid floating point operation" if that flag is raised. When several are raised the
// first one in that order wins: an infinity from a division or an overflow usually produces
// the invalid operation later, never the other way round (NaN raises nothing further).
inline void ThrowOnFloatingPointFault() {
    FloatingPointBarrier();
    if (RaisedFloatingPointFaults() != 0) [[unlikely]]
        ThrowRaisedFloatingPointFault();
}

}  // namespace gentrans
