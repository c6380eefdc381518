/*
 * Turns mouse events of a plot into axis ranges. The event filter sees them before the plot does
 * and carries a drag from press through move to release, while wheel and double-click act at once.
 * Two flags tell who owns the view: applying_ is up while this class sets the axes, userView_
 * stays up after a gesture until the automatic view returns. Axis changes made here must run under
 * applying_, because rangeChanged takes an unflagged change during a user view as a re-fit to new
 * data and drops that view.
 */
#include "charts/ChartInteraction.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace gentrans {
namespace {

constexpr double WheelNotch = 120.0;

QPoint clampedInto(const QRect& rect, QPoint p) {
    return {std::clamp(p.x(), rect.left(), rect.right()), std::clamp(p.y(), rect.top(), rect.bottom())};
}

// Pixel y grows downwards and a band may be drawn in either direction, so the ends can arrive
// reversed; normalize() puts the lower one first.
QCPRange pixelSpan(const QCPAxis& axis, int from, int to) {
    QCPRange range(axis.pixelToCoord(from), axis.pixelToCoord(to));
    range.normalize();
    return range;
}

}  // namespace

ChartInteraction::ChartInteraction(QCustomPlot& plot, const QString& keyName, const QString& keyUnit,
                                   std::function<void()> automaticView)
    : QObject(&plot), plot_(plot), readout_(plot, keyName, keyUnit), automaticView_(std::move(automaticView)) {
    band_ = new QRubberBand(QRubberBand::Rectangle, &plot);
    band_->hide();
    plot.installEventFilter(this);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &ChartInteraction::rangeChanged);
    }
}

// Returning false passes the event on to the plot. A wheel over the plotting area and tooltip
// requests return true and stop here.
bool ChartInteraction::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &plot_) {
        return false;
    }
    // Only input events: the chart may be half destroyed when others arrive.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            press(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            move(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            release(*static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                inPlotArea(static_cast<QMouseEvent*>(event)->position().toPoint())) {
                // Qt sends the second press as the double-click itself, so press() does not run
                // for it; this clears a drag whose release was missed.
                endDrag();
                showAutomaticView();
            }
            break;
        case QEvent::Wheel:
            return wheel(*static_cast<QWheelEvent*>(event));
        case QEvent::ToolTip:
            toolTip(*static_cast<QHelpEvent*>(event));
            return true;
        default:
            break;
    }
    return false;
}

bool ChartInteraction::inPlotArea(QPoint position) const {
    const QCPAxisRect* rect = plot_.axisRect();
    return rect != nullptr && rect->rect().contains(position);
}

void ChartInteraction::press(const QMouseEvent& event) {
    const QPoint position = event.position().toPoint();
    if (event.button() != Qt::LeftButton || !inPlotArea(position)) {
        return;
    }
    drag_ = event.modifiers().testFlag(Qt::ControlModifier) ? Drag::Band : Drag::Pan;
    dragStarted_ = false;
    pressPosition_ = position;
    // A pan is worked out from the ranges at the press, so rounding does not add up over many
    // moves.
    pressKeys_ = plot_.xAxis->range();
    pressValues_ = plot_.yAxis->range();
}

void ChartInteraction::move(const QMouseEvent& event) {
    if (drag_ == Drag::None) {
        return;
    }
    if (!event.buttons().testFlag(Qt::LeftButton)) {  // the release went elsewhere
        endDrag();
        return;
    }
    const QPoint position = event.position().toPoint();
    if (!dragStarted_) {
        // Until the mouse has gone this far the gesture counts as a click, and neither the view
        // nor the antialiasing is touched.
        if ((position - pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        dragStarted_ = true;
        if (drag_ == Drag::Pan) {
            // Curves without antialiasing repaint in about half the time while the view moves.
            notAntialiasedBeforePan_ = plot_.notAntialiasedElements();
            plot_.setNotAntialiasedElements(notAntialiasedBeforePan_ | QCP::aePlottables);
        }
    }
    if (drag_ == Drag::Band) {
        const QPoint corner = clampedInto(plot_.axisRect()->rect(), position);
        band_->setGeometry(QRect(pressPosition_, corner).normalized());
        band_->show();
        return;
    }
    {
        // setRange emits rangeChanged at once; without the guard the second move of a pan would
        // bring back the automatic view.
        const QScopedValueRollback guard(applying_, true);
        // Linear axes: a pixel step is the same coordinate step anywhere on the axis.
        QCPAxis& x = *plot_.xAxis;
        QCPAxis& y = *plot_.yAxis;
        // With 0 to 10 shown over 500 pixels, a drag 50 pixels to the right shifts the pressed
        // range by -1, to -1 to 9: the curve follows the mouse.
        x.setRange(pressKeys_ + (x.pixelToCoord(pressPosition_.x()) - x.pixelToCoord(position.x())));
        y.setRange(pressValues_ + (y.pixelToCoord(pressPosition_.y()) - y.pixelToCoord(position.y())));
    }
    viewMovedByUser();
}

void ChartInteraction::release(const QMouseEvent& event) {
    if (drag_ == Drag::None || event.button() != Qt::LeftButton) {
        return;
    }
    if (drag_ == Drag::Band && dragStarted_) {
        zoomToBand(clampedInto(plot_.axisRect()->rect(), event.position().toPoint()));
    }
    endDrag();
}

void ChartInteraction::zoomToBand(QPoint corner) {
    // Either side being too short cancels the zoom: 3 pixels are refused, 4 are enough.
    if (std::abs(corner.x() - pressPosition_.x()) < MinBandPixels ||
        std::abs(corner.y() - pressPosition_.y()) < MinBandPixels) {
        return;
    }
    {
        const QScopedValueRollback guard(applying_, true);
        plot_.xAxis->setRange(pixelSpan(*plot_.xAxis, pressPosition_.x(), corner.x()));
        plot_.yAxis->setRange(pixelSpan(*plot_.yAxis, pressPosition_.y(), corner.y()));
    }
    viewMovedByUser();
}

void ChartInteraction::endDrag() {
    // The saved flags are valid only once a pan has really started; restoring them earlier would
    // overwrite the plot's setting with a stale one. The replot draws the curves with the restored
    // setting.
    if (drag_ == Drag::Pan && dragStarted_) {
        plot_.setNotAntialiasedElements(notAntialiasedBeforePan_);
        plot_.replot(QCustomPlot::rpQueuedReplot);
    }
    drag_ = Drag::None;
    dragStarted_ = false;
    band_->hide();
}

bool ChartInteraction::wheel(const QWheelEvent& event) {
    const QPoint position = event.position().toPoint();
    if (!inPlotArea(position)) {
        return false;
    }
    // Some platforms turn a Shift+wheel into a horizontal wheel.
    const QPoint delta = event.angleDelta();
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (notches == 0) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl alone leaves out the vertical axis and Shift alone the horizontal; no modifier, or both
    // together, zooms both.
    const bool keys = modifiers != Qt::ShiftModifier;
    const bool values = modifiers != Qt::ControlModifier;
    // One notch of 120 gives 0.85, so a range 10 wide becomes 8.5; -120 gives 1 / 0.85 and undoes
    // it. Finer wheels send parts of a notch: 60 gives about 0.92.
    const double factor = std::pow(WheelZoomFactor, notches / WheelNotch);
    {
        const QScopedValueRollback guard(applying_, true);
        if (keys) {
            // Scaling about the coordinate under the cursor keeps that point in place on the
            // screen.
            plot_.xAxis->scaleRange(factor, plot_.xAxis->pixelToCoord(position.x()));
        }
        if (values) {
            plot_.yAxis->scaleRange(factor, plot_.yAxis->pixelToCoord(position.y()));
        }
    }
    viewMovedByUser();
    return true;
}

void ChartInteraction::showAutomaticView() {
    // Cleared before the callback, so that later re-fits find no user view to end.
    userView_ = false;
    {
        const QScopedValueRollback guard(applying_, true);
        automaticView_();
    }
    plot_.replot(QCustomPlot::rpQueuedReplot);
}

void ChartInteraction::viewMovedByUser() {
    userView_ = true;
    plot_.replot(QCustomPlot::rpQueuedReplot);
}

// The first outside change restores the whole view and clears userView_, so the changes that
// follow it in the same re-fit pass through untouched.
void ChartInteraction::rangeChanged() {
    if (!applying_ && userView_) {
        showAutomaticView();
    }
}

void ChartInteraction::toolTip(const QHelpEvent& event) {
    // The readout takes the position within the plot, while showText needs the one on the screen.
    const QString text = readout_.textAt(event.pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // Hidden again once the mouse leaves the neighbourhood the text describes.
    const int r = static_cast<int>(PointReadout::RadiusPixels);
    QToolTip::showText(event.globalPos(), text, &plot_, QRect(event.pos() - QPoint(r, r), QSize(2 * r, 2 * r)));
}

}  // namespace gentrans
