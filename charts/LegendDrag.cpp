/*
 * Moves a plot's legend by filtering the plot's mouse events. A left press on the visible legend
 * starts a drag, moves go through moveLegendTo, and a release ends it. Events that belong to a
 * drag return true, which keeps them from the plot's own handlers.
 */
#include "charts/LegendDrag.h"

#include <qcustomplot.h>

#include <algorithm>

#include <QMouseEvent>

namespace gentrans {

LegendDrag::LegendDrag(QCustomPlot& plot) : QObject(&plot), plot_(plot) { plot.installEventFilter(this); }

void LegendDrag::moveLegendTo(QPoint topLeft) {
    QCPAxisRect& area = *plot_.axisRect();
    QCPLayoutInset& insets = *area.insetLayout();
    const int index = [&insets, this] {
        for (int i = 0; i < insets.elementCount(); ++i) {
            if (insets.elementAt(i) == plot_.legend) return i;
        }
        return -1;
    }();
    if (index < 0) return;
    const QRect rect = insets.rect();
    const QSize size = plot_.legend->outerRect().size();
    // The inner max keeps the upper limit from dropping below the lower one when the legend is
    // wider than the area, as std::clamp requires. With left 50, right 449 and width 100, x stays
    // within 50 to 349.
    const int x = std::clamp(topLeft.x(), rect.left(), std::max(rect.left(), rect.right() - size.width()));
    const int y = std::clamp(topLeft.y(), rect.top(), std::max(rect.top(), rect.bottom() - size.height()));
    insets.setInsetPlacement(index, QCPLayoutInset::ipFree);
    // The inset rectangle is in fractions of the plotting area; its size follows the legend's.
    insets.setInsetRect(index, QRectF(double(x - rect.left()) / rect.width(), double(y - rect.top()) / rect.height(),
                                      double(size.width()) / rect.width(), double(size.height()) / rect.height()));
    plot_.replot(QCustomPlot::rpQueuedReplot);
}

bool LegendDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &plot_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint position = mouse->position().toPoint();
            if (mouse->button() != Qt::LeftButton || !plot_.legend->visible() ||
                !plot_.legend->outerRect().contains(position))
                return false;
            dragging_ = true;
            // Keeps the grabbed spot under the cursor: a press at (120, 40) on a legend at (100,
            // 30) stores (20, 10), so a move to (130, 40) asks for the corner (110, 30).
            grabOffset_ = position - plot_.legend->outerRect().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (!dragging_) return false;
            moveLegendTo(static_cast<QMouseEvent*>(event)->position().toPoint() - grabOffset_);
            return true;
        case QEvent::MouseButtonRelease:
            if (!dragging_) return false;
            dragging_ = false;
            return true;
        default:
            return false;
    }
}

}  // namespace gentrans
