/*
 * Gives QPainter a surface that collects drawing as metafile records in memory and wraps them into
 * a file on request. The constructor writes the mapping setup and a frame once, ahead of anything
 * a painter adds; the paint engine works with the same record writer and object tracker, both
 * owned by the device. Producing the file bytes leaves the records unchanged, so painting can
 * continue afterwards.
 */
#include "wmf/WmfPaintDevice.h"

#include "core/AtomicFile.h"
#include "wmf/WmfFileAssembly.h"
#include "wmf/WmfPaintEngine.h"
#include "wmf/WmfRecordType.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace gentrans {

namespace {

constexpr int MaxExtent = 32767;
constexpr int DotsPerInch = 96;

}  // namespace

// Members are initialised in declaration order, so records_ and objects_ must stay declared before
// the members that are built from them.
WmfPaintDevice::WmfPaintDevice(int widthPx, int heightPx)
    : width_(std::clamp(widthPx, 1, MaxExtent)),
      height_(std::clamp(heightPx, 1, MaxExtent)),
      objects_(records_),
      engine_(std::make_unique<wmf::WmfPaintEngine>(records_, objects_)) {
    records_.record(wmf::MetaSetMapMode, {wmf::MapModeAnisotropic});
    records_.record(wmf::MetaSetWindowOrg, {0, 0});
    // The format stores parameters in the reverse order of the GDI call, hence height before width
    // here and bottom, right, top, left for the rectangle.
    records_.record(wmf::MetaSetWindowExt, {height_, width_});
    records_.record(wmf::MetaSetBkMode, {wmf::BkModeTransparent});
    records_.record(wmf::MetaSetTextAlign, {wmf::TextAlignLeftBaseline});

    // Players that size the picture by what is drawn rather than by the placeable header would
    // crop or stretch it, or reject an empty one; an invisible frame spans the whole picture.
    objects_.saveDc();
    objects_.selectPen({wmf::PenNull, 0, 0});
    objects_.selectBrush({wmf::BrushNull, 0, 0});
    records_.record(wmf::MetaRectangle, {height_, width_, 0, 0});
    objects_.restoreDc();
}

WmfPaintDevice::~WmfPaintDevice() = default;

QPaintEngine* WmfPaintDevice::paintEngine() const { return engine_.get(); }

QByteArray WmfPaintDevice::toByteArray() const {
    // During a session objects are live and DC states open, so the records are cut at the point
    // begin() noted, together with the record size and object count that held there.
    if (engine_->isActive()) {
        const auto& start = engine_->sessionStart();
        return wmf::assemblePlaceableMetafile(width_, height_, records_.data().left(start.bytes), start.maxRecordWords,
                                              start.objects);
    }
    return wmf::assemblePlaceableMetafile(width_, height_, records_.data(), records_.maxRecordWords(),
                                          objects_.maxObjects());
}

void WmfPaintDevice::saveToFile(const QString& path) const {
    const QByteArray bytes = toByteArray();
    WriteFileAtomically(QFile::encodeName(path).toStdString(),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int WmfPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            // 800 pixels give 800 * 25.4 / 96 = 211.67, returned as 212 mm.
            return static_cast<int>(std::lround(width_ * 25.4 / DotsPerInch));
        case PdmHeightMM:
            return static_cast<int>(std::lround(height_ * 25.4 / DotsPerInch));
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 24;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return DotsPerInch;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects the ratio multiplied by this scale, so a ratio of 1 is the scale itself.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace gentrans
