#pragma once

#include <qcustomplot.h>

#include <QObject>
#include <QPoint>

#include <functional>

#include "charts/PointReadout.h"

class QRubberBand;

namespace gentrans {

// Mouse interaction on a chart, the way plotting tools behave. Gestures start inside the
// plotting area:
//   left drag              pan both axes
//   Ctrl + left drag       rubber-band zoom to the rectangle (both axes); a band narrower than
//                          MinBandPixels either way zooms nothing
//   wheel                  zoom both axes about the cursor
//   Ctrl + wheel           zoom the horizontal (time) axis only
//   Shift + wheel          zoom the vertical axis only
//   double-click           back to the automatic view
//   mouse at rest          tooltip with the nearest point (PointReadout), after the platform's
//                          tooltip delay, so a moving mouse costs nothing
// Ctrl zooms the time axis because time is what one usually stretches; Shift is the common
// modifier for the other direction. A press and release without moving beyond the platform's
// drag distance changes nothing, and no mouse event is taken from the chart, so clicks reach
// it as before.
//
// The user's view lasts until the chart re-fits itself to new data: the first axis change that
// no gesture made brings back the whole automatic view, including axes the re-fit leaves
// alone. automaticView must set that view (and may queue a replot); it runs on double-click
// and then. The object is a child of the chart.
class ChartInteraction : public QObject {
    Q_OBJECT

public:
    static constexpr double WheelZoomFactor = 0.85;  // range scale per wheel notch towards the user
    static constexpr int MinBandPixels = 4;

    ChartInteraction(QCustomPlot& plot, const QString& keyName, const QString& keyUnit,
                     std::function<void()> automaticView);

    const PointReadout& readout() const { return readout_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Pan, Band };

    bool inPlotArea(QPoint position) const;
    void press(const QMouseEvent& event);
    void move(const QMouseEvent& event);
    void release(const QMouseEvent& event);
    bool wheel(const QWheelEvent& event);
    void showAutomaticView();
    void toolTip(const QHelpEvent& event);
    void zoomToBand(QPoint corner);
    void endDrag();
    void viewMovedByUser();
    void rangeChanged();

    QCustomPlot& plot_;
    PointReadout readout_;
    std::function<void()> automaticView_;
    QRubberBand* band_ = nullptr;

    Drag drag_ = Drag::None;
    bool dragStarted_ = false;
    QCP::AntialiasedElements notAntialiasedBeforePan_;
    QPoint pressPosition_;
    QCPRange pressKeys_;
    QCPRange pressValues_;

    bool applying_ = false;  // a gesture or the automatic view is setting the axes
    bool userView_ = false;
};

}  // namespace gentrans
