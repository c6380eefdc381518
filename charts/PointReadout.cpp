/*
 * Finds the drawn point nearest to a pixel position, within a fixed radius, and puts it into
 * words. nearestAt passes one Candidate through searchGraph for each visible graph, so a hit in
 * one narrows the search in the next. searchGraph starts at the key under the position and walks
 * outwards both ways. textAt formats the winner, or returns an empty string if there is none.
 */
#include "charts/PointReadout.h"

#include <qcustomplot.h>

#include <cmath>
#include <utility>

#include "model/NumberText.h"

namespace gentrans {
namespace {

constexpr int ReadoutDigits = 6;

QString numberText(double value) { return QString::fromStdString(FormatGeneral(value, ReadoutDigits)); }

// distance is both limit and result: the search radius until something is found, then the distance
// of the best point.
struct Candidate {
    PointReadout::Point point;
    double distance = PointReadout::RadiusPixels;
    bool found = false;
};

// Walks one direction from the position's key, index by index (step +1 or -1, stop excluded);
// the pixel distance along the key axis only grows that way, so the walk stops once it alone
// exceeds the best distance so far.
void walk(const QCPGraph& graph, const QRectF& area, QPointF position, int index, int stop, int step, Candidate& best) {
    const bool horizontalKeys = graph.keyAxis()->orientation() == Qt::Horizontal;
    for (; index != stop; index += step) {
        const double key = graph.dataMainKey(index);
        const double value = graph.dataMainValue(index);
        const QPointF pixel = graph.coordsToPixels(key, value);
        const double along = horizontalKeys ? pixel.x() - position.x() : pixel.y() - position.y();
        // With a best distance of 4, a point 5 pixels away along the key axis ends the walk. The
        // negated test also stops on NaN.
        if (!(std::abs(along) <= best.distance)) {
            return;
        }
        // Gaps and clipped points are passed over without ending the walk, because a point further
        // along may still be within reach.
        if (!std::isfinite(value) || !area.contains(pixel)) {
            continue;
        }
        const double distance = std::hypot(pixel.x() - position.x(), pixel.y() - position.y());
        // The first hit may lie exactly on the radius. After that only a strictly nearer point
        // wins, so on a tie the one met earlier stays.
        const bool nearer = best.found ? distance < best.distance : distance <= best.distance;
        if (nearer) {
            best = {{&graph, key, value}, distance, true};
        }
    }
}

// Where the graph's axis ranges are drawn; points beyond are clipped away.
QRectF visibleArea(const QCPGraph& graph) {
    const QCPRange keys = graph.keyAxis()->range();
    const QCPRange values = graph.valueAxis()->range();
    // Pixel y grows downwards, so the corner of the lower values can lie below the other;
    // normalized puts the edges in order.
    return QRectF(graph.coordsToPixels(keys.lower, values.lower), graph.coordsToPixels(keys.upper, values.upper))
        .normalized();
}

// Through the 1D-plottable interface, so graphs that draw points held elsewhere are searched too.
void searchGraph(const QCPGraph& graph, QPointF position, Candidate& best) {
    const int count = graph.dataCount();
    if (count == 0) {
        return;
    }
    const QRectF area = visibleArea(graph);
    const QCPAxis& keyAxis = *graph.keyAxis();
    const double keyPixel = keyAxis.orientation() == Qt::Horizontal ? position.x() : position.y();
    const double key = keyAxis.pixelToCoord(keyPixel);
    if (!std::isfinite(key)) {
        return;
    }
    // First index whose key is not below the position's. For keys 1, 2, 3, 4 and a position at 2.5
    // it is 2: one walk takes 2 and 3, the other 1 and 0, so no point is visited twice.
    const int middle = graph.findBegin(key, false);
    walk(graph, area, position, middle, count, 1, best);
    walk(graph, area, position, middle - 1, -1, -1, best);
}

}  // namespace

PointReadout::PointReadout(const QCustomPlot& plot, QString keyName, QString keyUnit)
    : plot_(plot), keyName_(std::move(keyName)), keyUnit_(std::move(keyUnit)) {}

std::optional<PointReadout::Point> PointReadout::nearestAt(QPointF position) const {
    const QCPAxisRect* rect = plot_.axisRect();
    if (rect == nullptr) {
        return std::nullopt;
    }
    if (!rect->rect().contains(position.toPoint())) {
        return std::nullopt;
    }
    Candidate best;
    for (int g = 0; g < plot_.graphCount(); ++g) {
        const QCPGraph* graph = plot_.graph(g);
        if (graph->realVisibility()) {
            searchGraph(*graph, position, best);
        }
    }
    if (!best.found) {
        return std::nullopt;
    }
    return best.point;
}

QString PointReadout::textAt(QPointF position) const {
    const std::optional<Point> point = nearestAt(position);
    if (!point) {
        return {};
    }
    QString key = keyName_ + QStringLiteral(" = ") + numberText(point->key);
    if (!keyUnit_.isEmpty()) {
        key += QLatin1Char(' ') + keyUnit_;
    }
    return point->graph->name() + QStringLiteral(": ") + key + QStringLiteral(", y = ") + numberText(point->value);
}

}  // namespace gentrans
