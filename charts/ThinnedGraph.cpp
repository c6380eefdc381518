#include "charts/ThinnedGraph.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace gentrans {

ThinnedGraph::ThinnedGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

QVector<QPointF> KeepOnePointPerPixel(const QVector<QPointF>& points, const QRect& area) {
    // A margin keeps markers whose centres lie just outside the area but still show.
    const QRect cells = area.adjusted(-8, -8, 8, 8);
    if (cells.isEmpty()) return {};
    const auto width = static_cast<std::size_t>(cells.width());
    const auto height = static_cast<std::size_t>(cells.height());
    // The pixel of a point is (floor x, floor y); for an integer bound b, floor(v) < b exactly when
    // v < b, so the bounds can be tested on the coordinates themselves, NaN failing every test.
    const double left = cells.left();
    const double top = cells.top();
    const double right = left + static_cast<double>(width);
    const double bottom = top + static_cast<double>(height);
    const auto floorOf = [](double v) {
        // Exact for the small values that pass the bounds.
        auto whole = static_cast<long long>(v);
        if (static_cast<double>(whole) > v) --whole;
        return whole;
    };
    std::vector<std::uint64_t> taken((width * height + 63) / 64, 0);
    QVector<QPointF> kept;
    for (const QPointF& point : points) {
        const double x = point.x();
        const double y = point.y();
        if (!(x >= left && x < right && y >= top && y < bottom)) continue;
        const auto column = static_cast<std::size_t>(floorOf(x) - cells.left());
        const auto row = static_cast<std::size_t>(floorOf(y) - cells.top());
        const std::size_t cell = row * width + column;
        const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
        if (taken[cell / 64] & bit) continue;
        taken[cell / 64] |= bit;
        kept.push_back(point);
    }
    return kept;
}

void ThinnedGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                   const QCPScatterStyle& style) const {
    const QCPAxis* key = keyAxis();
    const QRect area = key ? key->axisRect()->rect() : QRect();
    QCPGraph::drawScatterPlot(painter, KeepOnePointPerPixel(scatters, area), style);
}

}  // namespace gentrans
