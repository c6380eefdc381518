#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <Qt>

#include <vector>

class QCustomPlot;

namespace gentrans {

// Of the four corners of area, the one where a box of the given size covers the fewest of the
// points (pixel positions); the top right corner on a tie, then top left, bottom right, bottom
// left.
Qt::Alignment LeastCoveredCorner(const QRect& area, const QSize& box, const std::vector<QPointF>& points);

// Keeps a plot's legend in the corner of its axis rectangle where it covers the fewest drawn
// points, checked before each replot. A legend the user has dragged (free placement) stays
// where it was put.
class LegendPlacement : public QObject {
    Q_OBJECT
public:
    explicit LegendPlacement(QCustomPlot& plot);

    void place();

private:
    QCustomPlot& plot_;
};

}  // namespace gentrans
