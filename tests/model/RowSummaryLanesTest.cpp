#include "model/RowSummaryLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace gentrans {
namespace {

// Four lanes in plain code: each register operation in two halves, the same bits. The warning
// is for instantiations, placed at the file's end.
#pragma GCC diagnostic ignored "-Wpsabi"

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

struct SummarisedRun {
    std::vector<std::vector<double>> rows;
    double disturbance;
};

// Rows whose columns tie, change sign at zero, hold NaN and infinities, and whose angle swings
// and slips, in runs of 1 to 7 rows.
std::vector<SummarisedRun> runs() {
    const double pi = std::numbers::pi;
    const std::vector<std::vector<double>> columns = {
        {0.0, -0.0, 0.0, 1, -1, 1, 0}, {-0.0, 0.0, -0.0, 3, -3, 3, 2}, {1, nan, 2, -2, 2, 5, -5},
        {nan, 5, -7, 7, -7, 1, 1},     {1, -inf, inf, 0, 0, 1, 2},     {2, 1e-300, -5, 5, 1, -6, 6},
    };
    const std::vector<std::vector<double>> angles = {
        {0.0, 0.5, 4.0, -3.0, 0.0, 0.1, 0.2},
        {nan, 0.5, 4.0, 9.0, 1, 1, 1},
        {1.0, inf, 1.0, -2.5, pi, 0, 7},
        {0.2, 0.2, 0.2 + pi, 0.2 - pi, 0.2 + std::nextafter(pi, 4.0), 0, 0},
    };
    std::vector<SummarisedRun> made;
    int k = 0;
    for (std::size_t length : {1u, 7u, 3u, 2u, 5u, 7u, 4u, 6u, 1u, 7u, 2u, 3u}) {
        SummarisedRun run;
        run.disturbance = std::vector<double>{-1.0, 0.0, 1.5, 2.0, inf, nan, 3.0}[static_cast<std::size_t>(k % 7)];
        for (std::size_t r = 0; r < length; ++r) {
            std::vector<double> row(ResultColumnCount);
            for (std::size_t c = 0; c < row.size(); ++c)
                row[c] = columns[(c * 5 + static_cast<std::size_t>(k)) % columns.size()][(r + c) % 7];
            row[0] = k == 5 && r == 2 ? nan : static_cast<double>(r);
            row[10] = angles[static_cast<std::size_t>(k) % angles.size()][r];
            run.rows.push_back(row);
        }
        made.push_back(run);
        ++k;
    }
    // A NaN time ends the time before the disturbance for good: the slip is then at t = 3.
    SummarisedRun back{{}, 3.0};
    for (double t : {0.0, 1.0, nan, 3.0, 4.0}) {
        std::vector<double> row(ResultColumnCount, 1.0);
        row[0] = t;
        row[10] = t >= 3.0 ? 4.0 : 0.0;
        back.rows.push_back(row);
    }
    made.push_back(back);
    return made;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Lanes take the runs one after another as a lane group does: every row but a run's last goes in
// with the group, the last alone. Each run's metrics and slip are those of RowSummary, bit for
// bit; idle lanes hold NaN and huge rows that must change nothing.
template <int W>
void summariseInLanes() {
    const std::vector<SummarisedRun> all = runs();
    RowSummaryLanes<W> lanes;
    int current[W];
    std::size_t row[W] = {};
    std::size_t next = 0;
    auto take = [&](int l) {
        current[l] = next < all.size() ? static_cast<int>(next++) : -1;
        row[l] = 0;
        if (current[l] >= 0) lanes.reset(l, all[static_cast<std::size_t>(current[l])].disturbance);
    };
    for (int l = 0; l < W; ++l) take(l);
    const double idle[] = {nan, 1e300, -1e300};
    std::size_t checked = 0;
    while (true) {
        bool any = false;
        Lanes<W> rows[ResultColumnCount];
        LaneMask<W> live{};
        for (int l = 0; l < W; ++l) {
            const bool going = current[l] >= 0 && row[l] + 1 < all[static_cast<std::size_t>(current[l])].rows.size();
            live[l] = going ? -1 : 0;
            for (std::size_t c = 0; c < ResultColumnCount; ++c)
                rows[c][l] = going ? all[static_cast<std::size_t>(current[l])].rows[row[l]][c]
                                   : idle[(c + static_cast<std::size_t>(l)) % 3];
        }
        lanes.add(rows, live);
        for (int l = 0; l < W; ++l) {
            if (current[l] < 0) continue;
            any = true;
            const SummarisedRun& run = all[static_cast<std::size_t>(current[l])];
            if (live[l]) {
                ++row[l];
                continue;
            }
            RowSummary summary = lanes.summary(l);
            summary.add(run.rows.back().data());
            RowSummary expected(run.disturbance);
            for (const auto& r : run.rows) expected.add(r.data());
            const RunMetrics got = summary.metrics();
            const RunMetrics want = expected.metrics();
            for (std::size_t m = 0; m < got.size(); ++m)
                EXPECT_TRUE(sameBits(got[m], want[m])) << "run " << current[l] << ", metric " << m;
            const std::optional<double> slip = summary.poleSlip();
            const std::optional<double> wanted = expected.poleSlip();
            EXPECT_EQ(slip.has_value(), wanted.has_value()) << "run " << current[l];
            if (slip && wanted) {
                EXPECT_TRUE(sameBits(*slip, *wanted)) << "run " << current[l];
            }
            ++checked;
            take(l);
        }
        if (!any) break;
    }
    EXPECT_EQ(checked, all.size());
}

TEST(RowSummaryLanes, EveryLaneSummarisesAsItsRunAlone) {
    summariseInLanes<2>();
    summariseInLanes<4>();
}

// The cases above do slip, and they slip in more than one way.
TEST(RowSummaryLanes, TheCasesSlip) {
    int slips = 0;
    for (const SummarisedRun& run : runs()) {
        RowSummary summary(run.disturbance);
        for (const auto& r : run.rows) summary.add(r.data());
        slips += summary.poleSlip() ? 1 : 0;
    }
    EXPECT_GE(slips, 3);
}

}  // namespace
}  // namespace gentrans
