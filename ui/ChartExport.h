#pragma once

#include <QSize>
#include <QString>

#include "ui/chart/ChartPicture.h"

namespace gentrans {

// The picture of a chart whose client area is clientSize: one pixel less each way, at least 1.
QSize ExportPictureSize(QSize clientSize);

// "save chart": the chart drawn into a placeable Windows metafile of ExportPictureSize, written
// whatever the name's suffix, through a temporary file. Throws Error "Cannot create file
// <full path>"; an existing file is then left as it was.
void ExportChartMetafile(const ChartDrawing& draw, QSize clientSize, const QString& path);

}  // namespace gentrans
