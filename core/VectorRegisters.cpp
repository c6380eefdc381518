#include "core/VectorRegisters.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gentrans {

#if defined(__x86_64__)

namespace {

[[gnu::target("avx")]] void zeroUpper() { _mm256_zeroupper(); }

}  // namespace

void ClearUpperVectorRegisters() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx) zeroUpper();
}

#else

void ClearUpperVectorRegisters() {}

#endif

}  // namespace gentrans
