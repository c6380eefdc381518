/*
 * Tests the processor for AVX once and issues the AVX-only instruction only behind that test.
 */
#include "core/VectorRegisters.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gentrans {

#if defined(__x86_64__)

namespace {

// AVX is enabled for this function alone, so callers must test first.
[[gnu::target("avx")]] void zeroUpper() { _mm256_zeroupper(); }

}  // namespace

bool ProcessorHasAvx() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    return hasAvx;
}

void ClearUpperVectorRegisters() {
    if (ProcessorHasAvx()) zeroUpper();
}

#else

void ClearUpperVectorRegisters() {}

bool ProcessorHasAvx() { return false; }

#endif

}  // namespace gentrans
