#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/IntegrationFailure.h"
#include "core/RungeKuttaIntegrate.h"

namespace gentrans {
namespace {

constexpr std::size_t Width = 4;
constexpr int OutputStartColumn = 3;

// Grows y[2] and clamps it in the stored row at the next step: a row handed over before the
// step from it would miss the clamp. Output 3 follows the time.
struct Clamping {
    double stopAbove = 1e300;  // used only by the stopping variant
    void operator()(double t, double* y, double* r) {
        if (y[2] > 1.0) y[2] = 1.0;
        r[0] = 0.0;
        r[1] = std::cos(t) * y[1];
        r[2] = 0.25;
        r[3] = t * t;
    }
};

// The same equations, their rows handed over in a window of `window` rows.
struct Handing : Clamping {
    std::size_t window;
    std::vector<double> handed;
    std::size_t rowWindow() const { return window; }
    void rowsMade(const double* rows, std::size_t count, std::size_t width) {
        ASSERT_EQ(width, Width);
        handed.insert(handed.end(), rows, rows + count * width);
    }
};

struct HandingAndStopping : Handing {
    bool stopAfter(const double* row) { return row[1] > stopAbove; }
};
struct Stopping : Clamping {
    bool stopAfter(const double* row) { return row[1] > stopAbove; }
};

static_assert(HandsOverRows<Handing> && !HandsOverRows<Clamping>);

Vector startRow() { return {0.0, 1.0, 0.9, 0.0}; }

void expectSameRows(const std::vector<double>& handed, const ResultTable& whole) {
    ASSERT_EQ(handed.size(), whole.rowCount() * Width);
    for (std::size_t r = 0; r < whole.rowCount(); ++r)
        for (std::size_t c = 0; c < Width; ++c)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(handed[r * Width + c]), std::bit_cast<std::uint64_t>(whole(r, c)))
                << "row " << r << " column " << c;
}

// Every row once, in order, bit for bit the kept table's: step counts around the window's
// multiples, the smallest windows, and a run without steps.
TEST(HandsOverRows, EveryRowOnceAndExactlyTheKeptTablesRow) {
    for (bool sixStage : {false, true})
        for (std::size_t window : {2u, 3u, 5u, 4096u})
            for (int steps : {-1, 1, 3, 4, 5, 8, 9, 40}) {
                SCOPED_TRACE(::testing::Message() << "six " << sixStage << " window " << window << " steps " << steps);
                Clamping keeping;
                const ResultTable whole =
                    RungeKuttaIntegrate(sixStage, OutputStartColumn, keeping, startRow(), 2.0, steps);
                Handing handing;
                handing.window = window;
                const ResultTable last =
                    RungeKuttaIntegrate(sixStage, OutputStartColumn, handing, startRow(), 2.0, steps);
                expectSameRows(handing.handed, whole);
                ASSERT_GE(last.rowCount(), 1u);
                EXPECT_LE(last.rowCount(), std::max<std::size_t>(window, 2));
                EXPECT_EQ(last(last.rowCount() - 1, 0), whole(whole.rowCount() - 1, 0));
            }
}

TEST(HandsOverRows, AnEarlyStopEndsTheRowsAtTheStoppingRow) {
    Stopping keeping;
    keeping.stopAbove = 1.5;
    const ResultTable whole = RungeKuttaIntegrate(true, OutputStartColumn, keeping, startRow(), 2.0, 40);
    ASSERT_LT(whole.rowCount(), 41u);
    HandingAndStopping handing;
    handing.stopAbove = 1.5;
    handing.window = 3;
    RungeKuttaIntegrate(true, OutputStartColumn, handing, startRow(), 2.0, 40);
    expectSameRows(handing.handed, whole);
}

// A fault keeps the last finished row and counts them all, as a kept table's failure would.
TEST(HandsOverRows, AFaultKeepsTheLastFinishedRowAndItsTime) {
    struct Faulting : Handing {
        void operator()(double t, double* y, double* r) {
            Handing::operator()(t, y, r);
            if (t > 1.33) r[1] = std::sqrt(-y[1] - 1.0);
        }
    };
    Clamping keeping;
    const ResultTable whole = RungeKuttaIntegrate(true, OutputStartColumn, keeping, startRow(), 2.0, 20);
    Faulting handing;
    handing.window = 4;
    try {
        RungeKuttaIntegrate(true, OutputStartColumn, handing, startRow(), 2.0, 20);
        FAIL() << "no failure";
    } catch (const IntegrationFailure& failure) {
        EXPECT_STREQ(failure.what(), "Invalid floating point operation");
        const std::size_t finished = failure.finishedRowCount();
        ASSERT_EQ(finished, 14u);  // step 14 is the first with a stage beyond t = 1.33
        ASSERT_EQ(failure.finished().rowCount(), 1u);
        for (std::size_t c = 0; c < Width; ++c) EXPECT_EQ(failure.finished()(0, c), whole(finished - 1, c));
        EXPECT_EQ(failure.failureTime(), whole(finished - 1, 0) + 0.1);
        EXPECT_LE(handing.handed.size(), finished * Width);
    }
}

}  // namespace
}  // namespace gentrans
