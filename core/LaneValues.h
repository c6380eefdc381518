#pragma once

#include <cmath>
#include <type_traits>

#include "core/LanePair.h"
#include "core/Lanes.h"

namespace gentrans {

// Equations written once over a value type V: double for one run, Lanes<W> for W runs side by
// side. Arithmetic and comparisons are the language's on both (a comparison gives a bool or a
// LaneMask); what differs is said through the helpers below, which for a double are the plain
// scalar operations, so one run compiles to what a scalar source would.

template <class V>
inline constexpr bool IsOneRun = std::is_same_v<V, double>;

template <class V>
inline constexpr int LaneCountOf = static_cast<int>(sizeof(V) / sizeof(double));

template <class V>
struct MaskTypeOf {
    using Type = LaneMask<LaneCountOf<V>>;
};
template <>
struct MaskTypeOf<double> {
    using Type = bool;
};
// What a comparison of two V gives.
template <class V>
using MaskOf = typename MaskTypeOf<V>::Type;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// One lane of a value; a double is its own only lane.
template <class V>
[[gnu::always_inline]] inline double LaneOf(const V& v, [[maybe_unused]] int lane) {
    if constexpr (IsOneRun<V>)
        return v;
    else
        return v[lane];
}
template <class V>
[[gnu::always_inline]] inline void SetLaneOf(V& v, [[maybe_unused]] int lane, double value) {
    if constexpr (IsOneRun<V>)
        v = value;
    else
        v[lane] = value;
}
template <class M>
[[gnu::always_inline]] inline bool MaskLaneOf(const M& mask, [[maybe_unused]] int lane) {
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else
        return mask[lane] != 0;
}

template <class M>
[[gnu::always_inline]] inline bool AnyOf(const M& mask) {
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else
        return AnySet<static_cast<int>(sizeof(M) / sizeof(double))>(mask);
}
template <class M>
[[gnu::always_inline]] inline bool AllOf(const M& mask) {
    if constexpr (std::is_same_v<M, bool>)
        return mask;
    else
        return AllSet<static_cast<int>(sizeof(M) / sizeof(double))>(mask);
}
template <class M>
[[gnu::always_inline]] inline M Not(const M& mask) {
    if constexpr (std::is_same_v<M, bool>)
        return !mask;
    else
        return ~mask;
}

// Lane by lane: a where the mask holds, else b. Moves bits only.
template <class V>
[[gnu::always_inline]] inline V Pick(const MaskOf<V>& mask, const V& a, const V& b) {
    if constexpr (IsOneRun<V>)
        return mask ? a : b;
    else
        return Select<LaneCountOf<V>>(mask, a, b);
}

// The correctly rounded square root of every lane.
template <class V>
[[gnu::always_inline]] inline V SquareRootOf(const V& v) {
    if constexpr (IsOneRun<V>)
        return std::sqrt(v);
    else
        return SquareRoot<LaneCountOf<V>>(v);
}

// Two independent quotients a0 / b0 and a1 / b1. One run puts them side by side, so that one
// division instruction serves both; lanes are already side by side.
template <class V>
[[gnu::always_inline]] inline void DivideTwo(const V& a0, const V& a1, const V& b0, const V& b1, V& q0, V& q1) {
    if constexpr (IsOneRun<V>) {
        const LanePair q = LanePair{a0, a1} / LanePair{b0, b1};
        q0 = q[0];
        q1 = q[1];
    } else {
        q0 = a0 / b0;
        q1 = a1 / b1;
    }
}

// f applied to every lane with the scalar code (library calls, extended precision).
template <class V, class F>
[[gnu::always_inline]] inline V EachLane(const V& v, F f) {
    V result = v;
    for (int l = 0; l < LaneCountOf<V>; ++l) SetLaneOf(result, l, f(LaneOf(v, l)));
    return result;
}

#pragma GCC diagnostic pop

}  // namespace gentrans
