#pragma once

#include <QPointF>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace gentrans::wmf {

// A point in the metafile's logical units (one unit per device pixel).
struct WmfPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(const WmfPoint&, const WmfPoint&) = default;
};

// A coordinate rounded to the 16-bit range of the format; values beyond it are clamped, so lines
// that run far outside the picture keep their end inside it but may change direction slightly.
// Non-finite values give 0; the mapping functions below filter them out before.
std::int16_t toLogicalUnit(double value);

// Maps one point through the transform; false when the result is not finite.
bool mapPoint(const QPointF& point, const QTransform& transform, WmfPoint& result);

// Maps a polyline and splits it where a point is not finite; repeated consecutive points (common
// when many samples fall on one pixel) are merged. Runs of fewer than two points are dropped,
// except that a polyline of one repeated point keeps two so that it still marks a dot.
std::vector<std::vector<WmfPoint>> mapPolyline(const QPointF* points, int count, const QTransform& transform);

// Maps a polygon, dropping non-finite points and merging repeated consecutive ones.
std::vector<WmfPoint> mapPolygon(const QPointF* points, int count, const QTransform& transform);

// Keeps at most maxPoints of a polygon, evenly spaced, first point kept: the point count of a
// polygon record is 16-bit and a fill cannot be split into pieces.
std::vector<WmfPoint> thinPolygon(const std::vector<WmfPoint>& polygon, std::size_t maxPoints);

}  // namespace gentrans::wmf
