/*
 * Renders one drawing callback into an image, a metafile or a file whose format follows the
 * suffix. Sizes are raised to at least 1 x 1 before painting. PNG, SVG and PDF are first built
 * whole in memory and then handed to the atomic file writer, so a drawing that throws leaves the
 * target file untouched.
 */
#include "charts/ChartPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <string_view>

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "wmf/WmfPaintDevice.h"

namespace gentrans {
namespace {

void saveBytes(const QByteArray& bytes, const QString& path) {
    // The length is passed along because picture bytes may contain zeros, which would cut a C
    // string short.
    WriteFileAtomically(QFile::encodeName(path).toStdString(),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

QImage RenderChartImage(const ChartDrawing& draw, int width, int height) {
    // An image of zero width or height would be null, and no painter could start on it.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, image.width(), image.height());
    painter.end();
    return image;
}

void SaveChartMetafile(const ChartDrawing& draw, int width, int height, const QString& path) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    WmfPaintDevice picture(width, height);
    QPainter painter(&picture);
    draw(painter, width, height);
    // Painting must end before the metafile is saved.
    painter.end();
    picture.saveToFile(path);
}

void SaveChartPicture(const ChartDrawing& draw, int width, int height, const QString& path) {
    // Only the last suffix counts, in either case: "run.v2.PNG" is written as png.
    const QString suffix = QFileInfo(path).suffix().toLower();
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (suffix == "wmf") {
        SaveChartMetafile(draw, width, height, path);
    } else if (suffix == "png") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        RenderChartImage(draw, width, height).save(&buffer, "PNG");
        saveBytes(bytes, path);
    } else if (suffix == "svg") {
        QByteArray bytes;
        // This buffer is not opened here: QSvgGenerator opens its device when painting begins, and
        // writes the document at painter.end(), so the bytes are complete only after that.
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(96);
        svg.setTitle(QFileInfo(path).completeBaseName());
        QPainter painter(&svg);
        draw(painter, width, height);
        painter.end();
        saveBytes(bytes, path);
    } else if (suffix == "pdf") {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The page is measured in points (1/72 in); at 96 dpi the picture fills it scaled.
        pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96.0, height * 72.0 / 96.0), QPageSize::Point));
        // A width of 960 pixels makes a page of 720 points, or 10 inches, which at 96 dpi is 960
        // units again; draw therefore gets the size unchanged.
        QPainter painter(&pdf);
        draw(painter, width, height);
        painter.end();
        // The PDF is finished by painter.end(), so closing the buffer and saving come after it.
        buffer.close();
        saveBytes(bytes, path);
    } else {
        throw Error("Unknown picture format '" + suffix.toStdString() + "' in " +
                    QFileInfo(path).absoluteFilePath().toStdString() + " (use .wmf, .png, .svg or .pdf)");
    }
}

}  // namespace gentrans
