#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "core/RungeKuttaIntegrate.h"

namespace gentrans {
namespace {

// dy/dt = y on one entry; stops once the stored entry exceeds a threshold.
struct Growth {
    double threshold = 1e300;
    int stepsSeen = 0;
    void operator()(double, double* y, double* r) {
        r[0] = 0.0;
        r[1] = y[1];
    }
    bool stopAfter(const double* row) {
        ++stepsSeen;
        return row[1] > threshold;
    }
};

// A run that stops early is the full run cut after the first row the model stops at, bit for bit.
TEST(StopsEarly, TableEndsAtTheStoppingRowAndEqualsTheFullRunUpToIt) {
    const Vector y0 = {0.0, 1.0};
    for (bool sixStage : {false, true}) {
        Growth full;
        const ResultTable whole = RungeKuttaIntegrate(sixStage, 2, full, y0, 1.0, 100);
        EXPECT_EQ(full.stepsSeen, 100);
        ASSERT_EQ(whole.rowCount(), 101u);

        Growth stopping;
        stopping.threshold = 1.5;  // e^0.41 > 1.5: row 41 is the first beyond it
        const ResultTable cut = RungeKuttaIntegrate(sixStage, 2, stopping, y0, 1.0, 100);
        ASSERT_EQ(cut.rowCount(), 42u);
        EXPECT_EQ(stopping.stepsSeen, 41);
        EXPECT_GT(cut(41, 1), 1.5);
        EXPECT_LE(cut(40, 1), 1.5);
        for (std::size_t r = 0; r < cut.rowCount(); ++r)
            for (std::size_t c = 0; c < 2; ++c)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(cut(r, c)), std::bit_cast<std::uint64_t>(whole(r, c)));
    }
}

}  // namespace
}  // namespace gentrans
