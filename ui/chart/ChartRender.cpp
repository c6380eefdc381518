#include "ui/chart/ChartRender.h"

#include <qcustomplot.h>

#include <QPainter>
#include <QPicture>

#include <algorithm>

namespace gentrans {

void renderChart(QCustomPlot& plot, QPainter& painter, int width, int height)
{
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
    painter.drawPicture(0, 0, picture);
}

}  // namespace gentrans
