#pragma once

#include <qcustomplot.h>

namespace gentrans {

// A graph that draws at most one marker per device pixel. A 20 s sweep at 0.2 ms gives 100 001
// points per curve, of which the plot's own sampling still keeps about half: thousands of
// markers on the same few pixels, which cost time on screen and make exported pictures huge.
// Lines are drawn as the base class draws them.
class ThinnedGraph : public QCPGraph {
    Q_OBJECT
public:
    ThinnedGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

protected:
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;
};

// The markers that remain when only the first one in each pixel of area is kept, in order.
QVector<QPointF> KeepOnePointPerPixel(const QVector<QPointF>& points, const QRect& area);

}  // namespace gentrans
