/*
 * Picks a corner for a plot's legend by counting the curve points that would lie beneath it. The
 * constructor ties place to beforeReplot; place samples the visible graphs as pixel positions and
 * lets LeastCoveredCorner choose. Positions follow the current axis ranges, so zooming or new data
 * can move the legend.
 */
#include "charts/LegendPlacement.h"

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace gentrans {

namespace {

// Enough points per graph to see where a curve runs, few enough to count at every replot.
constexpr int SampledPointsPerGraph = 400;

// Gives -1 when the legend is not in this inset layout, in which case place leaves everything
// alone.
int legendIndex(QCPLayoutInset& insets, const QCPLegend* legend) {
    for (int i = 0; i < insets.elementCount(); ++i) {
        if (insets.elementAt(i) == legend) return i;
    }
    return -1;
}

}  // namespace

Qt::Alignment LeastCoveredCorner(const QRect& area, const QSize& box, const std::vector<QPointF>& points) {
    const std::array<Qt::Alignment, 4> corners = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                                  Qt::AlignBottom | Qt::AlignRight, Qt::AlignBottom | Qt::AlignLeft};
    Qt::Alignment best = corners[0];
    long fewest = -1;
    for (const Qt::Alignment corner : corners) {
        QRect place(QPoint(0, 0), box);
        if (corner & Qt::AlignRight)
            place.moveRight(area.right());
        else
            place.moveLeft(area.left());
        if (corner & Qt::AlignBottom)
            place.moveBottom(area.bottom());
        else
            place.moveTop(area.top());
        const QRectF covered(place);
        const long count =
            std::count_if(points.begin(), points.end(), [&](const QPointF& p) { return covered.contains(p); });
        // The strict comparison lets the earlier corner win a tie: counts of 5, 2, 2, 7 choose the
        // top left. The start value of -1 makes the first corner be taken whatever its count.
        if (fewest < 0 || count < fewest) {
            fewest = count;
            best = corner;
        }
    }
    return best;
}

LegendPlacement::LegendPlacement(QCustomPlot& plot) : QObject(&plot), plot_(plot) {
    connect(&plot, &QCustomPlot::beforeReplot, this, &LegendPlacement::place);
}

void LegendPlacement::place() {
    QCPLegend* legend = plot_.legend;
    if (legend == nullptr || !legend->visible()) return;
    QCPAxisRect* rect = plot_.axisRect();
    QCPLayoutInset& insets = *rect->insetLayout();
    const int index = legendIndex(insets, legend);
    if (index < 0 || insets.insetPlacement(index) == QCPLayoutInset::ipFree) return;
    std::vector<QPointF> points;
    for (int g = 0; g < plot_.graphCount(); ++g) {
        QCPGraph* graph = plot_.graph(g);
        // Read through the 1D interface: some graphs view points they do not hold.
        QCPPlottableInterface1D* curve = graph->interface1D();
        if (!graph->visible() || curve == nullptr || curve->dataCount() == 0) continue;
        const int size = curve->dataCount();
        // The division rounds down, so up to 799 points are all read, while 1000 give a stride of
        // 2 and 500 samples.
        const int stride = std::max(1, size / SampledPointsPerGraph);
        for (int i = 0; i < size; i += stride) {
            const double key = curve->dataMainKey(i);
            const double value = curve->dataMainValue(i);
            if (!std::isfinite(key) || !std::isfinite(value)) continue;
            points.emplace_back(graph->keyAxis()->coordToPixel(key), graph->valueAxis()->coordToPixel(value));
        }
    }
    // beforeReplot comes ahead of the layout update, so the outer rectangle can still be that of
    // the previous replot. Taking the larger of it and the size hint leaves room for entries added
    // since.
    const QSize box = legend->minimumOuterSizeHint().expandedTo(legend->outerRect().size());
    const Qt::Alignment corner = LeastCoveredCorner(insets.rect(), box, points);
    if (insets.insetAlignment(index) != corner) insets.setInsetAlignment(index, corner);
}

}  // namespace gentrans
