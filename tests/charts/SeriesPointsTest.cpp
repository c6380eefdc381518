/*
 * Checks how SeriesPoints joins several curves into one list ordered by x while still giving
 * access to each curve as it was added. Curves come in through a pointer and stride, as views with
 * a shared owner, or point by point; the merged list is then read back by index. A slow insertion
 * routine serves as the reference for random input. Other tests cover ownership of viewed data,
 * NaN times, clearing and curves of sweep length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "charts/SeriesPoints.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Reads through the indexed access only, so calling it also makes the series form its merged list
// at that moment.
Points merged(const SeriesPoints& series) {
    Points out;
    for (std::size_t i = 0; i < series.size(); ++i) {
        out.emplace_back(series.x(i), series.y(i));
    }
    return out;
}

// The two vectors end with this call, so the series must not depend on them afterwards; the stride
// of 1 means adjacent values.
void append(SeriesPoints& series, const Points& curve) {
    std::vector<double> xs;
    std::vector<double> ys;
    for (const auto& [x, y] : curve) {
        xs.push_back(x);
        ys.push_back(y);
    }
    series.appendCurve(xs.data(), ys.data(), xs.size(), 1);
}

// The rule itself, one point at a time: after the last point whose x is <= its own.
void insertOneByOne(Points& list, const Points& curve) {
    for (const auto& p : curve) {
        std::size_t at = 0;
        // The index is tested before it is decremented, so an empty list skips the loop and the
        // unsigned counter is not used after wrapping. If no x is small enough, the point goes to
        // the front. A NaN would also land there, ahead of an earlier NaN, which is not the order
        // the NaN test below expects, so this reference suits ordinary numbers only.
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i].first <= p.first) {
                at = i + 1;
                break;
            }
        }
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), p);
    }
}

TEST(SeriesPoints, PointOfEqualTimeGoesAfterTheExistingOnes) {
    SeriesPoints series;
    append(series, {{0, 10}, {1, 11}, {2, 12}});
    append(series, {{1, 21}, {2, 22}, {3, 23}});
    append(series, {{1, 31}, {2, 32}});

    // At x = 1 the order is 11, 21, 31: ties follow the order in which the curves were added.
    const Points expected = {{0, 10}, {1, 11}, {1, 21}, {1, 31}, {2, 12}, {2, 22}, {2, 32}, {3, 23}};
    EXPECT_EQ(merged(series), expected);
    ASSERT_EQ(series.curveCount(), 3u);
    EXPECT_EQ(std::vector<double>(series.curveYs(1).begin(), series.curveYs(1).end()),
              (std::vector<double>{21, 22, 23}));
}

// The merged list is formed when read; reading it between changes must not alter it.
TEST(SeriesPoints, MergeMatchesOneByOneInsertionForUnorderedCurves) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coarseX(0, 6);  // few distinct x: many ties
    for (int round = 0; round < 50; ++round) {
        SeriesPoints series;
        Points reference;
        for (int c = 0; c < 3; ++c) {
            Points curve;
            const int count = static_cast<int>(random() % 8);
            for (int i = 0; i < count; ++i) {
                // Each y is unique within a round (curve 2, point 3 gives 203) and the single
                // points below get negative ones, so a wrong order among equal x shows up in the
                // comparison.
                curve.emplace_back(coarseX(random), 100.0 * c + i);
            }
            if (random() % 2 == 0) {
                append(series, curve);
            } else {
                // Both vectors live in one shared object that is handed over as the owner. They
                // are filled before the call, since a later push_back could move the values the
                // series looks at.
                auto held = std::make_shared<std::pair<std::vector<double>, std::vector<double>>>();
                for (const auto& [x, y] : curve) {
                    held->first.push_back(x);
                    held->second.push_back(y);
                }
                series.appendCurve(held->first, held->second, held);
            }
            insertOneByOne(reference, curve);
            // Reading only half of the time mixes merges over one change with merges over several.
            if (random() % 2 == 0) {
                ASSERT_EQ(merged(series), reference) << "round " << round << ", read after curve " << c;
            }
            // The curve itself stays as it was added, unsorted.
            if (count > 0) {
                const auto xs = series.curveXs(series.curveCount() - 1);
                ASSERT_EQ(xs.size(), curve.size());
                for (std::size_t i = 0; i < curve.size(); ++i) {
                    EXPECT_EQ(xs[i], curve[i].first);
                }
            }
        }
        for (int p = 0; p < 3; ++p) {
            const double x = coarseX(random);
            series.addPoint(x, -1.0 - p);
            insertOneByOne(reference, {{x, -1.0 - p}});
            if (random() % 2 == 0) {
                ASSERT_EQ(merged(series), reference) << "round " << round << ", read after point " << p;
            }
        }
        ASSERT_EQ(merged(series), reference) << "round " << round;
    }
}

TEST(SeriesPoints, ViewedCurvesKeepTheirOwnerAliveAndGrowOnACopy) {
    auto xs = std::make_shared<const std::vector<double>>(std::vector<double>{0, 1, 2});
    auto ys = std::make_shared<const std::vector<double>>(std::vector<double>{10, 11, 12, 13});
    const std::weak_ptr<const std::vector<double>> watched = ys;
    SeriesPoints series;
    // The x span has three values and the y span four, so the curve takes three points. The owner
    // passed here is ys, which also keeps alive the y values that the second curve views.
    series.appendCurve(*xs, *ys, ys);
    series.appendCurve(*xs, std::span<const double>(*ys).subspan(1), xs);
    EXPECT_EQ(series.curveXs(0).data(), xs->data());
    EXPECT_EQ(series.curveYs(1).data(), ys->data() + 1);
    EXPECT_EQ(series.size(), 6u);  // the shorter span sets the count
    // Drops the test's own reference; from here on only the series holds the y values.
    ys.reset();
    EXPECT_FALSE(watched.expired());

    // The point extends the newest curve, which views constant data, so that curve has to move to
    // its own storage first. Curve 0 still points at the original x values, and those stay
    // unchanged.
    series.addPoint(1.5, 30);
    EXPECT_EQ(*xs, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(series.curveXs(0).data(), xs->data());
    EXPECT_EQ(std::vector<double>(series.curveXs(1).begin(), series.curveXs(1).end()),
              (std::vector<double>{0, 1, 2, 1.5}));
    EXPECT_EQ(merged(series), (Points{{0, 10}, {0, 11}, {1, 11}, {1, 12}, {1.5, 30}, {2, 12}, {2, 13}}));
    series.clear();
    // Clearing must release the owners as well as the points.
    EXPECT_TRUE(watched.expired());
}

TEST(SeriesPoints, ReadsAResultColumnInPlaceThroughTheStride) {
    ResultTable table(4, ResultColumnCount);
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < ResultColumnCount; ++c) {
            table(r, c) = 100.0 * static_cast<double>(r) + static_cast<double>(c);
        }
    }
    SeriesPoints series;
    // Column 0 supplies x and column 7 supplies y; the stride of one full row leads from a cell to
    // the same column in the next row, as in 7, 107, 207.
    series.appendCurve(table.row(0), table.row(0) + 7, table.rowCount(), table.columnCount());

    EXPECT_EQ(merged(series), (Points{{0, 7}, {100, 107}, {200, 207}, {300, 307}}));
}

TEST(SeriesPoints, EmptyCurveAddsNothingAndClearEmptiesEverything) {
    SeriesPoints series;
    series.appendCurve(nullptr, nullptr, 0, 1);
    EXPECT_EQ(series.curveCount(), 0u);

    append(series, {{0, 1}, {1, 2}});
    series.addPoint(0.5, 3);
    EXPECT_EQ(series.curveCount(), 1u);  // point by point extends the newest curve
    EXPECT_EQ(series.curveXs(0).size(), 3u);

    series.clear();
    EXPECT_TRUE(series.empty());
    EXPECT_EQ(series.curveCount(), 0u);
    append(series, {{5, 6}});
    EXPECT_EQ(merged(series), (Points{{5, 6}}));
}

TEST(SeriesPoints, NanTimeGoesFirstAndNeverBreaksTheOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SeriesPoints series;
    append(series, {{1, 1}, {nan, 2}, {2, 3}});
    append(series, {{nan, 4}, {1.5, 5}});

    ASSERT_EQ(series.size(), 5u);
    // NaN differs from itself, so the points are checked singly instead of against an expected
    // list. The two NaN points keep their order of arrival, 2 before 4.
    EXPECT_TRUE(std::isnan(series.x(0)));
    EXPECT_EQ(series.y(0), 2);
    EXPECT_EQ(series.y(1), 4);
    EXPECT_EQ(series.x(2), 1);
    EXPECT_EQ(series.x(3), 1.5);
    EXPECT_EQ(series.x(4), 2);
}

TEST(SeriesPoints, ThreeSweepCurvesOfAHundredThousandPointsInterleaveByTime) {
    constexpr std::size_t n = 100'001;
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = 0.001 * static_cast<double>(i);
    }
    SeriesPoints series;
    for (int c = 0; c < 3; ++c) {
        // The same buffer is refilled for each curve, so the values of the earlier curves must
        // already have been copied.
        std::fill(ys.begin(), ys.end(), static_cast<double>(c));
        series.appendCurve(xs.data(), ys.data(), n, 1);
    }

    ASSERT_EQ(series.size(), 3 * n);
    for (std::size_t i = 0; i < series.size(); ++i) {
        // All curves share strictly rising x values, so each x appears three times in a row, in
        // curve order: index 7 is x 0.002 from curve 1.
        ASSERT_EQ(series.x(i), xs[i / 3]) << i;
        ASSERT_EQ(series.y(i), static_cast<double>(i % 3)) << i;
    }
}

}  // namespace
}  // namespace gentrans
