/*
 * Builds the chart font and copies it into each text part of a plot, since axes and legend keep
 * fonts of their own.
 */
#include "charts/ChartFont.h"

#include <qcustomplot.h>

#include <QStringList>

namespace gentrans {

QFont chartFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void useChartFonts(QCustomPlot& plot) {
    const QFont font = chartFont(LabelTextPixels);
    plot.setFont(font);
    for (QCPAxis* axis : plot.axisRect()->axes()) {
        axis->setTickLabelFont(font);
        axis->setLabelFont(font);
        // Without these two a selected axis would switch to QCustomPlot's bold default.
        axis->setSelectedTickLabelFont(font);
        axis->setSelectedLabelFont(font);
    }
    plot.legend->setFont(font);
    plot.legend->setSelectedFont(font);
}

}  // namespace gentrans
