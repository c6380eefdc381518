/*
 * Draws a graph's markers with at most one per pixel, so dense curves do not paint the same spot
 * over and over. Only the marker pass is overridden; the graph's data stays whole.
 */
#include "ui/chart/ThinnedGraph.h"

#include <cmath>
#include <vector>

namespace gentrans {

ThinnedGraph::ThinnedGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

QVector<QPointF> KeepOnePointPerPixel(const QVector<QPointF>& points, const QRect& area) {
    // A margin keeps markers whose centres lie just outside the area but still show.
    const QRect cells = area.adjusted(-8, -8, 8, 8);
    if (cells.isEmpty()) return {};
    const auto width = static_cast<std::size_t>(cells.width());
    std::vector<bool> taken(width * static_cast<std::size_t>(cells.height()), false);
    QVector<QPointF> kept;
    kept.reserve(std::min<qsizetype>(points.size(), static_cast<qsizetype>(taken.size())));
    // The first point to reach a pixel wins and later ones are dropped. With area.left() at 100
    // the cells start at 92, so x = 100.2 and x = 100.7 both fall in column 8.
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        const double column = std::floor(point.x()) - cells.left();
        const double row = std::floor(point.y()) - cells.top();
        // Compared as doubles before the casts, since a negative or huge coordinate has no valid
        // unsigned value.
        if (column < 0 || row < 0 || column >= cells.width() || row >= cells.height()) continue;
        const std::size_t cell = static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column);
        if (taken[cell]) continue;
        taken[cell] = true;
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
