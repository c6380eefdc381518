/*
 * Shrinks an image to the resolution its destination can use, blends it onto white, packs it into
 * padded 24-bit rows and emits one record. The pixel work is finished before out.begin(), so an
 * early return leaves no half-written record.
 */
#include "wmf/WmfStretchDib.h"

#include "wmf/WmfRecordType.h"

#include <algorithm>

namespace gentrans::wmf {

namespace {

constexpr std::uint32_t SourceCopy = 0x00CC0020;
constexpr std::uint32_t BitmapInfoHeaderBytes = 40;

}  // namespace

void writeStretchDib(WmfRecordWriter& out, const QImage& image, const QRect& destination) {
    if (image.isNull() || destination.width() <= 0 || destination.height() <= 0) {
        return;
    }
    // Each axis is only ever reduced: 100 pixels shown across 300 stay 100, and the record's
    // destination size does the enlarging.
    const int width = std::min({image.width(), destination.width(), MaxDibSide});
    const int height = std::min({image.height(), destination.height(), MaxDibSide});
    QImage pixels = image.size() == QSize(width, height)
                        ? image
                        : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The loop below reads rows as QRgb and needs colours not premultiplied by alpha, as the blend
    // multiplies by alpha itself.
    pixels = pixels.convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) {
        return;  // out of memory
    }

    // DIB rows are padded to 4 bytes: width 5 needs 15 bytes and gets 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    QByteArray bits(static_cast<qsizetype>(stride) * height, '\0');
    for (int y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        auto* row = reinterpret_cast<unsigned char*>(bits.data()) + static_cast<qsizetype>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const int alpha = qAlpha(source[x]);
            auto onWhite = [alpha](int channel) {
                // Adding 127 rounds to nearest: channel 0 at alpha 128 gives 32512 / 255 = 127.
                return static_cast<unsigned char>((channel * alpha + 255 * (255 - alpha) + 127) / 255);
            };
            row[3 * x] = onWhite(qBlue(source[x]));
            row[3 * x + 1] = onWhite(qGreen(source[x]));
            row[3 * x + 2] = onWhite(qRed(source[x]));
        }
    }

    out.begin(MetaStretchDib);
    out.dword(SourceCopy);
    out.word(0);  // DIB_RGB_COLORS
    // The parameters run in reverse of the usual order, height before width and y before x.
    out.word(height);
    out.word(width);
    out.word(0);  // source y
    out.word(0);  // source x
    out.word(destination.height());
    out.word(destination.width());
    out.word(destination.y());
    out.word(destination.x());
    out.dword(BitmapInfoHeaderBytes);
    out.dword(static_cast<std::uint32_t>(width));
    out.dword(static_cast<std::uint32_t>(height));
    out.word(1);   // planes
    out.word(24);  // bits per pixel
    out.dword(0);  // BI_RGB
    out.dword(static_cast<std::uint32_t>(bits.size()));
    out.dword(0);  // pixels per metre, x and y
    out.dword(0);
    out.dword(0);  // colours used, important
    out.dword(0);
    // The row padding makes this length even, so bytes() adds nothing.
    out.bytes(bits);
    out.end();
}

}  // namespace gentrans::wmf
