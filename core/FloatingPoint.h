#pragma once

namespace gentrans {

// The program treats division by zero, invalid operations and overflow as failures of the
// command that computes them. Instead of trapping, computations clear the sticky IEEE flags
// before they start and test them at checkpoints; a raised flag becomes a FloatingPointError.
void ClearFloatingPointFlags();

// Throws FloatingPointError with "Floating point division by zero", "Floating point overflow"
// or "Invalid floating point operation" if that flag is raised. When several are raised the
// first one in that order wins: an infinity from a division or an overflow usually produces
// the invalid operation later, never the other way round (NaN raises nothing further).
void ThrowOnFloatingPointFault();

// Keeps the compiler from moving pending stores of results past a flag test.
inline void FloatingPointBarrier() { asm volatile("" ::: "memory"); }
// Forces a value held in a register to be computed before the next flag test.
inline void FloatingPointBarrier(double& value) { asm volatile("" : "+x"(value)); }

}  // namespace gentrans
