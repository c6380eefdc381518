/*
 * Checks that thinning keeps one point per pixel and drops points outside the rectangle.
 */
#include "ui/chart/ThinnedGraph.h"

#include <gtest/gtest.h>

#include <limits>

namespace gentrans {
namespace {

TEST(KeepOnePointPerPixel, KeepsFirstMarkerOfEachPixelInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 10.2 and 10.9 share pixel 10, so coordinates are cut, not rounded; a pixel stays taken even
    // when other points come between.
    const QVector<QPointF> points = {{10.2, 10.7}, {10.9, 10.1}, {11.0, 10.0}, {10.5, 10.5},
                                     {nan, 5.0},   {-500, 20},   {20.0, 30.0}, {11.4, 10.9}};
    const QVector<QPointF> kept = KeepOnePointPerPixel(points, QRect(0, 0, 100, 100));
    EXPECT_EQ(kept, (QVector<QPointF>{{10.2, 10.7}, {11.0, 10.0}, {20.0, 30.0}}));
}

TEST(KeepOnePointPerPixel, DenseCurveShrinksToCoveredPixels) {
    QVector<QPointF> points;
    // x runs from 0 to 99.999 and so covers pixels 0 to 99.
    for (int i = 0; i < 100000; ++i) points.push_back({i * 0.001, 50.0});
    EXPECT_EQ(KeepOnePointPerPixel(points, QRect(0, 0, 200, 100)).size(), 100);
    EXPECT_TRUE(KeepOnePointPerPixel(points, QRect()).isEmpty());
}

}  // namespace
}  // namespace gentrans
