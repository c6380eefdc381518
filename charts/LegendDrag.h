#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

class QCustomPlot;

namespace gentrans {

// Lets the user drag a chart's legend anywhere in the plotting area, off the curves it would
// hide. Installed after the chart's other mouse handling, so a press on the legend moves the
// legend and nothing else. The object is a child of the chart.
class LegendDrag : public QObject {
    Q_OBJECT
public:
    explicit LegendDrag(QCustomPlot& plot);

    // Puts the legend's top-left corner at a pixel position of the plot, kept inside the
    // plotting area.
    void moveLegendTo(QPoint topLeft);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCustomPlot& plot_;
    bool dragging_ = false;
    QPoint grabOffset_;
};

}  // namespace gentrans
