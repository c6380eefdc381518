#include "ui/ChartExport.h"

#include <algorithm>

#include <QPainter>

#include "wmf/WmfPaintDevice.h"

namespace gentrans {

QSize ExportPictureSize(QSize clientSize)
{
    return {std::max(clientSize.width() - 1, 1), std::max(clientSize.height() - 1, 1)};
}

void ExportChartMetafile(const ChartDrawing& draw, QSize clientSize, const QString& path)
{
    const QSize size = ExportPictureSize(clientSize);
    WmfPaintDevice picture(size.width(), size.height());
    {
        QPainter painter(&picture);
        draw(painter, size.width(), size.height());
    }
    picture.saveToFile(path);
}

}  // namespace gentrans
