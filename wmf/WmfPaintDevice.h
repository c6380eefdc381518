#pragma once

#include "wmf/WmfGdiObjects.h"
#include "wmf/WmfRecordWriter.h"

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

#include <memory>

namespace gentrans {

namespace wmf {
class WmfPaintEngine;
}

// A paint device whose drawing becomes a placeable Windows metafile of standard (16-bit) records,
// in anisotropic mapping mode with one logical unit per pixel at 96 dpi.
// Sizes are clamped to 1..32767 pixels, the range of the format. Drawing outside the picture is
// kept (coordinates clamped to the 16-bit range). Any number of painters may draw one after the
// other; each adds to the same picture. Not thread-safe, like every QPaintDevice.
class WmfPaintDevice : public QPaintDevice {
public:
    WmfPaintDevice(int widthPx, int heightPx);
    ~WmfPaintDevice() override;
    WmfPaintDevice(const WmfPaintDevice&) = delete;
    WmfPaintDevice& operator=(const WmfPaintDevice&) = delete;

    QPaintEngine* paintEngine() const override;

    int widthPx() const { return width_; }
    int heightPx() const { return height_; }

    // The complete file. While a painter is active, what it has drawn so far is not included.
    QByteArray toByteArray() const;

    // Writes the file under path through the program's atomic file writer, so an existing file is
    // replaced only by a complete one. Throws gentrans::Error "Cannot create file <absolute
    // path>" when the file cannot be created or written.
    void saveToFile(const QString& path) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    wmf::WmfRecordWriter records_;
    wmf::WmfGdiObjects objects_;
    std::unique_ptr<wmf::WmfPaintEngine> engine_;
};

}  // namespace gentrans
