/*
 * Checks the saturation characteristics Ladr and Laqr and their slopes dLadr and dLaqr, first
 * against written-out formulas, then by shape: slope against difference quotient, symmetry, fall
 * with current, and d against q. The constants come from constantsWith, except in the last test,
 * which passes a default record. Many comparisons are exact, so regrouping an expression in the
 * model can fail them although the mathematics is unchanged.
 */
#include "model/Saturation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gentrans {
namespace {

ModelConstantsRecord constantsWith(double Lad, double Laq, bool dqSame) {
    ModelConstantsRecord c;
    c.Lad = Lad;
    c.Laq = Laq;
    c.dqSameNonlinearity = dqSame;
    return c;
}

const double Currents[] = {0.0, 0.05, 0.3, 0.7, 1.0, 1.3, 2.2, 3.05, 12.0};

TEST(SaturationTest, ReferenceValues) {
    const ModelConstantsRecord c = constantsWith(2.48, 1.662, false);
    EXPECT_EQ(Ladr(c, 0.0), (1.0 / 2.001 + 0.506) * 2.48);
    EXPECT_EQ(Ladr(c, 1.0), (1.0 / (2.186 + 2.001) + 0.506) * 2.48);
    EXPECT_EQ(Laqr(c, 0.0), (1.0 / 1.831 + 0.463) * 1.662);
    EXPECT_EQ(Laqr(c, 1.0), (1.0 / (7.038 + 1.831) + 0.463) * 1.662);
    // The q curve has a cube in its denominator, so the sign of the current counts: (-0.5)^3 is
    // -1/8 and the denominator shrinks to 1.831 - 0.87975 = 0.95125.
    EXPECT_NEAR(Laqr(c, -0.5), 1.662 * (0.463 + 1.0 / (1.831 - 7.038 / 8.0)), 1e-14);
    EXPECT_NEAR(Ladr(c, 1e6), 0.506 * 2.48, 1e-12);
    EXPECT_NEAR(Laqr(c, 1e6), 0.463 * 1.662, 1e-12);
    EXPECT_EQ(dLadr(c, 0.0), 0.0);
    EXPECT_EQ(dLaqr(c, 0.0), 0.0);
}

// The slopes are the derivatives of the characteristics (central differences).
TEST(SaturationTest, SlopesMatchTheCharacteristics) {
    const ModelConstantsRecord c = constantsWith(2.48, 1.662, false);
    const double h = 1e-6;
    // The q denominator is zero near x = -0.638, where 7.038 x^3 = -1.831. The points keep clear
    // of it, as a difference quotient is useless there.
    for (double x : {-1.7, -0.4, 0.2, 0.6, 1.0, 1.9, 3.0}) {
        EXPECT_NEAR(dLadr(c, x), (Ladr(c, x + h) - Ladr(c, x - h)) / (2 * h), 1e-7) << x;
        EXPECT_NEAR(dLaqr(c, x), (Laqr(c, x + h) - Laqr(c, x - h)) / (2 * h), 1e-7) << x;
    }
}

// The slope's denominator is (2.186 x^3) x + 2.001, not 2.186 x^4 + 2.001; the two round
// differently for some x, and the results must match to the last bit.
TEST(SaturationTest, SlopeDenominatorKeepsItsOwnOrder) {
    const ModelConstantsRecord c = constantsWith(2.48, 2.48, false);
    int differing = 0;
    for (int i = 1; i <= 400; ++i) {
        const double x = 0.0173 * i;
        const double x3 = (x * x) * x;
        const double own = (2.186 * x3) * x + 2.001;
        const double shared = 2.186 * (x3 * x) + 2.001;
        if (own != shared) ++differing;
        EXPECT_EQ(dLadr(c, x), ((-2.48 * 2.186) * (4.0 * x3)) / own / own) << x;
    }
    EXPECT_GT(differing, 0);
}

TEST(SaturationTest, DAxisIsEvenAndItsSlopeOdd) {
    const ModelConstantsRecord c = constantsWith(2.48, 2.48, false);
    for (double x : Currents) {
        EXPECT_EQ(Ladr(c, -x), Ladr(c, x)) << x;
        EXPECT_EQ(dLadr(c, -x), -dLadr(c, x)) << x;
    }
}

TEST(SaturationTest, BothFallForPositiveCurrentsAndQEndsBelowD) {
    const ModelConstantsRecord c = constantsWith(2.48, 2.48, false);
    for (double x = 0.01; x <= 3.05; x += 0.01) {
        EXPECT_LT(Ladr(c, x), Ladr(c, x - 0.01)) << x;
        EXPECT_LT(Laqr(c, x), Laqr(c, x - 0.01)) << x;
        EXPECT_LT(dLadr(c, x), 0.0) << x;
        EXPECT_LT(dLaqr(c, x), 0.0) << x;
    }
    // With equal inductances q starts above d (factor 1.009 against 1.006 at zero) and tends to
    // 0.463 against 0.506, so the curves cross.
    EXPECT_LT(Laqr(c, 3.05), Ladr(c, 3.05));
}

TEST(SaturationTest, SameNonlinearityGivesQTheDCharacteristic) {
    // Laq differs from Lad, so equality holds only if q takes over the d inductance as well as the
    // d curve.
    const ModelConstantsRecord c = constantsWith(2.48, 1.0, true);
    for (double x : Currents) {
        EXPECT_EQ(Laqr(c, x), Ladr(c, x)) << x;
        EXPECT_EQ(dLaqr(c, x), dLadr(c, x)) << x;
        EXPECT_EQ(Laqr(c, -x), Ladr(c, -x)) << x;
    }
}

TEST(SaturationTest, UnpreparedConstantsGiveZero) {
    const ModelConstantsRecord c;
    for (double x : Currents) {
        EXPECT_EQ(Ladr(c, x), 0.0);
        EXPECT_EQ(dLadr(c, x), 0.0);
        EXPECT_EQ(Laqr(c, x), 0.0);
        EXPECT_EQ(dLaqr(c, x), 0.0);
    }
}

}  // namespace
}  // namespace gentrans
