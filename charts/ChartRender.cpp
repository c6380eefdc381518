#include "charts/ChartRender.h"

#include <qcustomplot.h>

#include <QPainter>
#include <QPicture>

#include <algorithm>

namespace gentrans {

void renderChart(QCustomPlot& plot, QPainter& painter, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The plot draws only through its own painter class, which cannot wrap a painter that is
    // already active, so record into a picture and replay that.
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        recorder.setMode(QCPPainter::pmVectorized);
        recorder.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&recorder, width, height);
    }
    // Replay scales a picture by the device's resolution over its own; undo that, so the
    // size given is in device pixels on every device.
    painter.save();
    if (const QPaintDevice* device = painter.device();
        device != nullptr && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
        painter.scale(static_cast<qreal>(picture.logicalDpiX()) / device->logicalDpiX(),
                      static_cast<qreal>(picture.logicalDpiY()) / device->logicalDpiY());
    }
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

}  // namespace gentrans
