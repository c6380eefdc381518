/*
 * Checks the thinning of plotted points to at most one for each pixel cell. Small hand-made lists
 * fix the basic behaviour, and a dense line shows the size of the result. A plain set-based
 * version of the rule then serves as the reference, compared over cell edges, extreme coordinates
 * and random points for several plot areas.
 */
#include "charts/ThinnedGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace gentrans {
namespace {

TEST(KeepOnePointPerPixel, KeepsFirstMarkerOfEachPixelInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QVector<QPointF> points = {{10.2, 10.7}, {10.9, 10.1}, {11.0, 10.0}, {10.5, 10.5},
                                     {nan, 5.0},   {-500, 20},   {20.0, 30.0}, {11.4, 10.9}};
    const QVector<QPointF> kept = KeepOnePointPerPixel(points, QRect(0, 0, 100, 100));
    // The second and fourth points share cell (10, 10) with the first, and the last shares (11,
    // 10) with the third. The NaN point and the one at x = -500 are dropped.
    EXPECT_EQ(kept, (QVector<QPointF>{{10.2, 10.7}, {11.0, 10.0}, {20.0, 30.0}}));
}

TEST(KeepOnePointPerPixel, DenseCurveShrinksToCoveredPixels) {
    QVector<QPointF> points;
    for (int i = 0; i < 100000; ++i) points.push_back({i * 0.001, 50.0});
    // x runs from 0 to 99.999 in one row, which covers columns 0 to 99.
    EXPECT_EQ(KeepOnePointPerPixel(points, QRect(0, 0, 200, 100)).size(), 100);
    EXPECT_TRUE(KeepOnePointPerPixel(points, QRect()).isEmpty());
}

// The rule read literally: the cell of a point is (floor x, floor y) within the area and a margin
// of 8 pixels; the first point of each cell stays.
QVector<QPointF> keepFirstPerCell(const QVector<QPointF>& points, const QRect& area) {
    const QRect cells = area.adjusted(-8, -8, 8, 8);
    std::set<std::pair<double, double>> taken;
    QVector<QPointF> kept;
    for (const QPointF& p : points) {
        // NaN has to go first: it would pass the range test below, as every comparison with it is
        // false, and would upset the ordering of the set.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
        // floor sends -0.5 to -1, where a cast to an integer would give 0. Staying in double also
        // lets 1e300 be compared without overflow.
        const double column = std::floor(p.x()) - cells.left();
        const double row = std::floor(p.y()) - cells.top();
        if (column < 0 || row < 0 || column >= cells.width() || row >= cells.height()) continue;
        if (taken.insert({column, row}).second) kept.push_back(p);
    }
    return kept;
}

TEST(KeepOnePointPerPixel, AgreesWithTheRuleOnCellEdgesAndWildCoordinates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double below = std::nextafter(1.0, 0.0);
    // For the 100 by 100 area the cells cover -8 up to but not including 108. So -8.0 is inside
    // and -8.0 - 1e-12 is not, while 107.0 and the value just below 108 share the last column.
    QVector<QPointF> points = {{-8.0, -8.0},     {-8.0 - 1e-12, 0},
                               {below - 9.0, 3}, {-7.0, -7.0 - 1e-15},
                               {107.0, 3},       {std::nextafter(108.0, 0.0), 3},
                               {108.0, 3},       {3, 108.0},
                               {inf, 3},         {3, -inf},
                               {1e300, 1e300},   {-1e300, 5},
                               {below, below},   {0.0, -0.0},
                               {-0.0, 0.5}};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-20.0, 130.0);
    std::uniform_int_distribution<int> whole(-12, 112);
    for (int i = 0; i < 20000; ++i) {
        if (i % 3 == 0) {
            const double x = whole(random);
            // Odd indices move x just below a whole number and so into the cell to the left.
            points.push_back({i % 2 ? std::nextafter(x, -inf) : x, static_cast<double>(whole(random))});
        } else {
            points.push_back({coordinate(random), coordinate(random)});
        }
    }
    for (const QRect& area : {QRect(0, 0, 100, 100), QRect(-30, 15, 57, 3), QRect(5, 5, 1, 1)}) {
        EXPECT_EQ(KeepOnePointPerPixel(points, area), keepFirstPerCell(points, area))
            << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
    }
}

}  // namespace
}  // namespace gentrans
