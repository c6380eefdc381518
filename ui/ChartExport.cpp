/*
 * Writes a chart to a metafile at the export size derived from its on-screen size.
 */
#include "ui/ChartExport.h"

#include "charts/ChartSizes.h"

namespace gentrans {

void ExportChartMetafile(const ChartDrawing& draw, QSize clientSize, const QString& path) {
    const QSize size = ExportPictureSize(clientSize);
    SaveChartMetafile(draw, size.width(), size.height(), path);
}

}  // namespace gentrans
