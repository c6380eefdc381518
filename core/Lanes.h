#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>  // declares the vector builtins used below
#endif

namespace gentrans {

// W doubles side by side: W independent runs, one per lane. Arithmetic on them is W separate
// IEEE operations, each exactly the scalar one (no fused multiply-add, no reassociation: the
// build forbids contraction), so every lane gives the bits of its scalar run. W = 4 fills an
// AVX register, W = 2 an SSE2 register; code using W = 4 runs only inside functions built for
// AVX (see ProcessorHasAvx).
template <int W>
struct LaneTypes;
template <>
struct LaneTypes<2> {
    using Value = double __attribute__((vector_size(16)));
    using Mask = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
    using Value = double __attribute__((vector_size(32)));
    using Mask = std::int64_t __attribute__((vector_size(32)));
};

template <int W>
using Lanes = typename LaneTypes<W>::Value;
// A lane comparison: all bits set where it holds, none where not.
template <int W>
using LaneMask = typename LaneTypes<W>::Mask;

// The helpers below take and return whole registers. They are always inlined into code built for
// the width (never called across a boundary), so the calling convention GCC warns about never
// applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Lane by lane: a where the mask is set, else b. Moves bits only, raises no flag.
template <int W>
[[gnu::always_inline]] inline Lanes<W> Select(LaneMask<W> mask, Lanes<W> a, Lanes<W> b) {
    using M = LaneMask<W>;
    return reinterpret_cast<Lanes<W>>((mask & reinterpret_cast<M>(a)) | (~mask & reinterpret_cast<M>(b)));
}

// Whether two lanes hold the same bits (so -0.0 and 0.0 differ, and a NaN equals its copy).
template <int W>
[[gnu::always_inline]] inline LaneMask<W> SameBits(Lanes<W> a, Lanes<W> b) {
    return reinterpret_cast<LaneMask<W>>(a) == reinterpret_cast<LaneMask<W>>(b);
}

// Lane by lane: 0 where a and b hold the same bits, else not 0. Bitwise operations only, which
// AVX has for whole registers (its integer comparisons take half a register at a time).
template <int W>
[[gnu::always_inline]] inline LaneMask<W> BitDifference(Lanes<W> a, Lanes<W> b) {
    return reinterpret_cast<LaneMask<W>>(a) ^ reinterpret_cast<LaneMask<W>>(b);
}

// The square root of every lane: the one correctly rounded result the scalar square root gives,
// with its flags. Only inside code built for the width (the AVX instruction for W = 4).
template <int W>
[[gnu::always_inline]] inline Lanes<W> SquareRoot(Lanes<W> v) {
#if defined(__x86_64__)
    if constexpr (W == 4)
        return __builtin_ia32_sqrtpd256(v);
    else
        return __builtin_ia32_sqrtpd(v);
#else
    for (int l = 0; l < W; ++l) v[l] = __builtin_sqrt(v[l]);
    return v;
#endif
}

// One bit per lane, its mask's sign (a mask has all bits set or none). One instruction where
// the lanes would otherwise be taken out one at a time.
template <int W>
[[gnu::always_inline]] inline int LaneSigns(LaneMask<W> mask) {
#if defined(__x86_64__)
    if constexpr (W == 4)
        return __builtin_ia32_movmskpd256(reinterpret_cast<Lanes<W>>(mask));
    else
        return __builtin_ia32_movmskpd(reinterpret_cast<Lanes<W>>(mask));
#else
    int signs = 0;
    for (int l = 0; l < W; ++l) signs |= mask[l] < 0 ? 1 << l : 0;
    return signs;
#endif
}

template <int W>
[[gnu::always_inline]] inline bool AllSet(LaneMask<W> mask) {
    return LaneSigns<W>(mask) == (1 << W) - 1;
}

template <int W>
[[gnu::always_inline]] inline bool AnySet(LaneMask<W> mask) {
    return LaneSigns<W>(mask) != 0;
}

#pragma GCC diagnostic pop

}  // namespace gentrans
