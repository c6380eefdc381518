#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>  // declares the vector builtins used below
#endif

#include "core/LanePair.h"

namespace gentrans {

namespace elimination_detail {

inline double magnitude(double v) { return std::fabs(v); }
inline LanePair magnitude(LanePair v) {
    using Bits = std::int64_t __attribute__((vector_size(16)));
    return reinterpret_cast<LanePair>(reinterpret_cast<Bits>(v) & Bits{INT64_MAX, INT64_MAX});
}
inline bool anyGreater(double a, double b) { return a > b; }
inline bool anyGreater(LanePair a, LanePair b) {
    const auto greater = a > b;
    return (greater[0] | greater[1]) != 0;
}
// NaN counts as not at least the bound.
inline bool anyNotAtLeast(double a, double bound) { return !(a >= bound); }
inline bool anyNotAtLeast(LanePair a, double bound) {
    const auto atLeast = a >= LanePair{bound, bound};
    return (atLeast[0] & atLeast[1]) == 0;
}
inline bool anyNotBelow(double a, double bound) { return !(a < bound); }
inline bool anyNotBelow(LanePair a, double bound) {
    const auto below = a < LanePair{bound, bound};
    return (below[0] & below[1]) == 0;
}

// Four doubles side by side (AVX lanes: four independent systems); templates, so that they are
// built only where code for AVX uses them.
using LaneQuad = double __attribute__((vector_size(32)));
template <std::same_as<LaneQuad> T>
[[gnu::always_inline]] inline T magnitude(T v) {
    using Bits = std::int64_t __attribute__((vector_size(32)));
    return reinterpret_cast<T>(reinterpret_cast<Bits>(v) & (Bits{} + INT64_MAX));
}
// The comparisons' lanes gathered by one instruction (their signs) where there is one.
template <std::same_as<LaneQuad> T, class M>
[[gnu::always_inline]] inline int laneSigns(M mask) {
#if defined(__x86_64__)
    return __builtin_ia32_movmskpd256(reinterpret_cast<T>(mask));
#else
    return (mask[0] < 0 ? 1 : 0) | (mask[1] < 0 ? 2 : 0) | (mask[2] < 0 ? 4 : 0) | (mask[3] < 0 ? 8 : 0);
#endif
}
template <std::same_as<LaneQuad> T>
[[gnu::always_inline]] inline bool anyGreater(T a, T b) {
    return laneSigns<T>(a > b) != 0;
}
template <std::same_as<LaneQuad> T>
[[gnu::always_inline]] inline bool anyNotAtLeast(T a, double bound) {
    return laneSigns<T>(a >= (T{} + bound)) != 0xF;
}
template <std::same_as<LaneQuad> T>
[[gnu::always_inline]] inline bool anyNotBelow(T a, double bound) {
    return laneSigns<T>(a < (T{} + bound)) != 0xF;
}

}  // namespace elimination_detail

// The inverse of the n x n matrix a (B = identity) by exactly the operations of
// SolveLinearSystem (zero-based) for the case in which every pivot is already on the diagonal:
// no row exchange, so the entries stay in registers. B is then unit lower triangular throughout;
// the updates of its entries above the diagonal subtract a zero product from a zero and are left
// out (x - (+/-0) is x for every x that is not -0, and no entry of B can become -0).
// reciprocals receives the reciprocal of each pivot.
// Returns false, with x unspecified, when a pivot would need a row exchange or its magnitude is
// not at least tolerance (in any lane): the caller then runs the general elimination from the
// start; the work done so far raised no floating-point flag that the general one would not.
template <class T, int N>
[[gnu::always_inline]] inline bool InvertWithDiagonalPivots(const T (&input)[N][N], T (&x)[N][N], T (&reciprocals)[N],
                                                            double tolerance) {
    using namespace elimination_detail;
    T a[N][N];
    T b[N][N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) {
            a[i][j] = input[i][j];
            b[i][j] = T{} + (i == j ? 1.0 : 0.0);
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        const T pivot = magnitude(a[k][k]);
#pragma GCC unroll 4
        for (int p = k + 1; p < N; ++p)
            if (anyGreater(magnitude(a[p][k]), pivot)) return false;
        if (anyNotAtLeast(pivot, tolerance)) return false;
        a[k][k] = (T{} + 1.0) / a[k][k];
#pragma GCC unroll 4
        for (int p = k + 1; p < N; ++p) {
            const T l = a[p][k] * a[k][k];
#pragma GCC unroll 4
            for (int c = 0; c <= k; ++c) b[p][c] = b[p][c] - b[k][c] * l;
#pragma GCC unroll 4
            for (int c = k + 1; c < N; ++c) a[p][c] = a[p][c] - a[k][c] * l;
        }
    }
#pragma GCC unroll 4
    for (int c = 0; c < N; ++c) {
#pragma GCC unroll 4
        for (int q = N - 1; q >= 0; --q) {
            T s = b[q][c];
#pragma GCC unroll 4
            for (int p = q + 1; p < N; ++p) s = s - x[p][c] * a[q][p];
            x[q][c] = a[q][q] * s;
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) reciprocals[k] = a[k][k];
    return true;
}

}  // namespace gentrans
