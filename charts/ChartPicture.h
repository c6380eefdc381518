#pragma once

#include <QImage>
#include <QString>

#include <functional>

class QPainter;

namespace gentrans {

// Draws a chart into a painter at (0, 0) in a width x height rectangle (a chart's renderTo).
using ChartDrawing = std::function<void(QPainter& painter, int width, int height)>;

// The chart as a picture on white, for the clipboard and PNG files.
QImage RenderChartImage(const ChartDrawing& draw, int width, int height);

// Writes the picture as a placeable Windows metafile whatever the name's suffix; the file is
// replaced only by a complete one. Throws gentrans::Error "Cannot create file <full path>".
void SaveChartMetafile(const ChartDrawing& draw, int width, int height, const QString& path);

// Writes the picture in the format the file's suffix names: .wmf (placeable Windows metafile),
// .png, .svg or .pdf. The file is replaced only by a complete one. Throws gentrans::Error
// "Cannot create file <full path>", or one that names the unknown format.
void SaveChartPicture(const ChartDrawing& draw, int width, int height, const QString& path);

}  // namespace gentrans
