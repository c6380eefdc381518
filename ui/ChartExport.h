#pragma once

#include <QSize>
#include <QString>

#include "charts/ChartPicture.h"

namespace gentrans {

// "save chart": the chart drawn into a placeable Windows metafile of ExportPictureSize, written
// whatever the name's suffix, through a temporary file. Throws Error "Cannot create file
// <full path>"; an existing file is then left as it was.
void ExportChartMetafile(const ChartDrawing& draw, QSize clientSize, const QString& path);

}  // namespace gentrans
