/*
 * Converts floating-point coordinates to the 16-bit points of a metafile and shortens point lists
 * on the way. Points are mapped and tested for finite values first, then rounded and clamped, and
 * only then compared, so neighbours merge when they land on the same unit even if their inputs
 * differ.
 */
#include "wmf/WmfGeometry.h"

#include <cmath>

namespace gentrans::wmf {

std::int16_t toLogicalUnit(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    if (value <= -32768.0) {
        return -32768;
    }
    if (value >= 32767.0) {
        return 32767;
    }
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3. The checks above keep the cast in
    // range.
    return static_cast<std::int16_t>(std::lround(value));
}

bool mapPoint(const QPointF& point, const QTransform& transform, WmfPoint& result) {
    const QPointF mapped = transform.map(point);
    if (!std::isfinite(mapped.x()) || !std::isfinite(mapped.y())) {
        return false;
    }
    result = {toLogicalUnit(mapped.x()), toLogicalUnit(mapped.y())};
    return true;
}

std::vector<std::vector<WmfPoint>> mapPolyline(const QPointF* points, int count, const QTransform& transform) {
    std::vector<std::vector<WmfPoint>> runs;
    std::vector<WmfPoint> run;
    int inputsInRun = 0;
    auto closeRun = [&] {
        // Three inputs that all map to (5, 5) leave one point and a count of 3, and go out as (5,
        // 5), (5, 5); a lone input is dropped.
        if (run.size() == 1 && inputsInRun >= 2) {
            run.push_back(run.front());
        }
        if (run.size() >= 2) {
            runs.push_back(std::move(run));
        }
        // A moved-from vector has unspecified contents, so it is cleared before reuse.
        run.clear();
        inputsInRun = 0;
    };
    for (int i = 0; i < count; ++i) {
        WmfPoint p;
        if (!mapPoint(points[i], transform, p)) {
            closeRun();
            continue;
        }
        ++inputsInRun;
        if (run.empty() || !(run.back() == p)) {
            run.push_back(p);
        }
    }
    closeRun();
    return runs;
}

std::vector<WmfPoint> mapPolygon(const QPointF* points, int count, const QTransform& transform) {
    std::vector<WmfPoint> polygon;
    polygon.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        WmfPoint p;
        if (mapPoint(points[i], transform, p) && (polygon.empty() || !(polygon.back() == p))) {
            polygon.push_back(p);
        }
    }
    return polygon;
}

std::vector<WmfPoint> thinPolygon(const std::vector<WmfPoint>& polygon, std::size_t maxPoints) {
    if (polygon.size() <= maxPoints || maxPoints == 0) {
        return polygon;
    }
    std::vector<WmfPoint> thinned;
    thinned.reserve(maxPoints);
    for (std::size_t i = 0; i < maxPoints; ++i) {
        // Ten points cut to four take the indices 0, 2, 5 and 7.
        thinned.push_back(polygon[i * polygon.size() / maxPoints]);
    }
    return thinned;
}

}  // namespace gentrans::wmf
