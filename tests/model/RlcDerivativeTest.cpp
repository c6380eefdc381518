/*
 * Checks the slopes of a series RLC circuit, alone and under RungeKuttaIntegrate, where x[1] is
 * the charge and x[2] the current. Each integration starts from a vector of ResultColumnCount
 * values, and its flag picks the six-stage scheme or the four-stage one.
 */
#include "model/RlcDerivative.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/Error.h"
#include "core/RungeKuttaIntegrate.h"

namespace gentrans {
namespace {

Vector parameters(double U, double R, double L, double C) { return {U, R, L, C, 0, 0}; }

TEST(RlcDerivative, ComputesChargeAndCurrentSlopesOnly) {
    const RlcDerivative f(parameters(10, 2, 0.5, 0.01));
    // The filler 3.0 in the other columns would show up if a slope wrongly used or copied them.
    Vector x(ResultColumnCount, 3.0);
    x[1] = 0.02;
    x[2] = 1.5;
    double r[ResultColumnCount];
    f(0.0, x.data(), r);
    EXPECT_EQ(r[1], 1.5);
    // By hand: (10 - 3 - 2) / 0.5 = 10. The operations keep this order because the comparison is
    // exact.
    EXPECT_EQ(r[2], ((10 - 1.5 * 2) - 0.02 / 0.01) / 0.5);
    for (int j : {0, 3, 4, 5, 10, 13, 19}) EXPECT_EQ(r[j], 0.0);
}

TEST(RlcDerivative, AtRestWithoutSourceStaysAtRest) {
    const ResultTable table = RungeKuttaIntegrate(true, OutputStartColumn, RlcDerivative(parameters(0, 1, 1, 1)),
                                                  Vector(ResultColumnCount, 0.0), 1.0, 100);
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        EXPECT_EQ(table(i, 1), 0.0);
        EXPECT_EQ(table(i, 2), 0.0);
    }
}

// Underdamped circuit against its closed form: halving h divides the error by about 2^4 with
// the four-stage scheme and 2^5 with the six-stage scheme of fifth order.
TEST(RlcDerivative, SchemesConvergeWithTheirOrder) {
    const double U = 10, R = 1, L = 0.1, C = 0.001, T = 0.1;
    // Here alpha is 5 and omega about 99.9, so the circuit oscillates and T spans roughly 1.6
    // periods.
    const double alpha = R / (2 * L), omega = std::sqrt(1 / (L * C) - alpha * alpha);
    const double exact =
        C * U * (1 - std::exp(-alpha * T) * (std::cos(omega * T) + alpha / omega * std::sin(omega * T)));
    for (const bool sixStage : {false, true}) {
        double previousError = 0;
        for (int steps : {50, 100, 200}) {
            const ResultTable table =
                RungeKuttaIntegrate(sixStage, OutputStartColumn, RlcDerivative(parameters(U, R, L, C)),
                                    Vector(ResultColumnCount, 0.0), T, steps);
            // Row 0 is the start, so the row numbered steps is the one at time T.
            const double error = std::fabs(table(static_cast<std::size_t>(steps), 1) - exact);
            // The first step count has no coarser run to compare with.
            if (previousError > 0) {
                const double ratio = previousError / error;
                if (sixStage)
                    EXPECT_NEAR(ratio, 32, 6) << steps;
                else
                    EXPECT_NEAR(ratio, 16, 3) << steps;
            }
            previousError = error;
        }
    }
}

TEST(RlcDerivative, ZeroCapacitanceOrInductanceEndsRun) {
    Vector y0(ResultColumnCount, 0.0);
    // With a nonzero charge, C = 0 gives a true division by zero instead of 0/0.
    y0[1] = 0.001;
    EXPECT_THROW(RungeKuttaIntegrate(true, OutputStartColumn, RlcDerivative(parameters(1, 1, 1, 0)), y0, 1.0, 10),
                 FloatingPointError);
    EXPECT_THROW(RungeKuttaIntegrate(false, OutputStartColumn, RlcDerivative(parameters(1, 1, 0, 1)), y0, 1.0, 10),
                 FloatingPointError);
}

}  // namespace
}  // namespace gentrans
