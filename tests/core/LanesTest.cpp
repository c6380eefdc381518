#include "core/Lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/VectorRegisters.h"

// Whole registers pass only between the always-inlined helpers of core/Lanes.h.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace gentrans {
namespace {

constexpr int Faults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

// The lane helpers applied to W values, built for the width as the lane engine builds them.
template <int W>
[[gnu::always_inline]] inline void roots(const double* in, double* out) {
    Lanes<W> v;
    for (int l = 0; l < W; ++l) v[l] = in[l];
    v = SquareRoot<W>(v);
    for (int l = 0; l < W; ++l) out[l] = v[l];
}
template <int W>
[[gnu::always_inline]] inline int signs(const std::int64_t* bits, bool& any, bool& all) {
    LaneMask<W> mask;
    for (int l = 0; l < W; ++l) mask[l] = bits[l];
    any = AnySet<W>(mask);
    all = AllSet<W>(mask);
    return LaneSigns<W>(mask);
}
template <int W>
[[gnu::always_inline]] inline bool sameBitsInEveryLane(double a, double b) {
    Lanes<W> x, y;
    for (int l = 0; l < W; ++l) {
        x[l] = a;
        y[l] = b;
    }
    return !AnySet<W>(BitDifference<W>(x, y) != 0);
}

void rootsSse2(const double* in, double* out) { roots<2>(in, out); }
[[gnu::target("avx")]] void rootsAvx(const double* in, double* out) { roots<4>(in, out); }
int signsSse2(const std::int64_t* bits, bool& any, bool& all) { return signs<2>(bits, any, all); }
[[gnu::target("avx")]] int signsAvx(const std::int64_t* bits, bool& any, bool& all) { return signs<4>(bits, any, all); }
bool sameBitsSse2(double a, double b) { return sameBitsInEveryLane<2>(a, b); }
[[gnu::target("avx")]] bool sameBitsAvx(double a, double b) { return sameBitsInEveryLane<4>(a, b); }

std::vector<int> widths() {
    std::vector<int> result = {2};
    if (ProcessorHasAvx()) result.push_back(4);
    return result;
}

// Every lane's square root has the bits and raises the flags of the scalar std::sqrt: signed
// zeros, subnormals, the largest value, infinities, NaN and negatives (the default NaN, invalid).
TEST(Lanes, SquareRootsAreTheScalarOnesBitForBitWithTheirFlags) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> values = {
        0.0,  -0.0, 4.9e-324, 2.2250738585072014e-308, 1.0, 2.0, 0.1, 3.0, 1.7e308, inf, -inf, nan,
        -nan, -1.0, -4.9e-324};
    for (int width : widths()) {
        for (double value : values) {
            SCOPED_TRACE(std::to_string(width) + " lanes, " + std::to_string(value));
            std::feclearexcept(FE_ALL_EXCEPT);
            volatile double in = value;
            volatile double expected = std::sqrt(in);
            const int expectedFlags = std::fetestexcept(Faults);
            double lanesIn[4] = {value, value, value, value};
            double lanesOut[4];
            std::feclearexcept(FE_ALL_EXCEPT);
            width == 4 ? rootsAvx(lanesIn, lanesOut) : rootsSse2(lanesIn, lanesOut);
            EXPECT_EQ(std::fetestexcept(Faults), expectedFlags);
            for (int l = 0; l < width; ++l)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(lanesOut[l]), std::bit_cast<std::uint64_t>(double(expected)));
        }
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Every pattern of set lanes is gathered into its bits, and any and all follow them; bitwise
// sameness tells -0.0 from 0.0 and finds a NaN equal to its copy.
TEST(Lanes, MasksAreGatheredLaneByLane) {
    for (int width : widths()) {
        for (int pattern = 0; pattern < (1 << width); ++pattern) {
            std::int64_t bits[4] = {};
            for (int l = 0; l < width; ++l) bits[l] = (pattern >> l) & 1 ? -1 : 0;
            bool any = false, all = false;
            const int gathered = width == 4 ? signsAvx(bits, any, all) : signsSse2(bits, any, all);
            EXPECT_EQ(gathered, pattern) << width << " lanes";
            EXPECT_EQ(any, pattern != 0) << width << " lanes, pattern " << pattern;
            EXPECT_EQ(all, pattern == (1 << width) - 1) << width << " lanes, pattern " << pattern;
        }
        auto same = [&](double a, double b) { return width == 4 ? sameBitsAvx(a, b) : sameBitsSse2(a, b); };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(same(1.5, 1.5));
        EXPECT_TRUE(same(nan, nan));
        EXPECT_FALSE(same(0.0, -0.0));
        EXPECT_FALSE(same(1.0, std::nextafter(1.0, 2.0)));
    }
}

}  // namespace
}  // namespace gentrans
