/*
 * Turns paired x and y spans into graph points in one pass, tracking bounds and key order on the
 * way, and hands them to a QCPGraph.
 */
#include "charts/CurveData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gentrans {

CurveData CurveData::fromPoints(std::span<const double> xs, std::span<const double> ys) {
    CurveData curve;
    const std::size_t count = std::min(xs.size(), ys.size());
    curve.points.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const double x = xs[i];
        if (!std::isfinite(x)) {
            continue;
        }
        double y = ys[i];
        if (std::isfinite(y)) {
            curve.values.include(y);
        } else {
            y = std::numeric_limits<double>::quiet_NaN();
        }
        // Equal keys still count as sorted. Keys 1, 3, 2 clear the flag at the 2, and applyTo then
        // has the container sort them.
        if (!curve.points.isEmpty() && x < curve.points.back().key) {
            curve.sorted = false;
        }
        curve.keys.include(x);
        curve.points.append(QCPGraphData(x, y));
    }
    return curve;
}

void CurveData::applyTo(QCPGraph& graph) const { graph.data()->set(points, sorted); }

}  // namespace gentrans
