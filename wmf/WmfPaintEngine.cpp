/*
 * Translates QPainter's calls into metafile records and leaves the lifetime of pens, brushes and
 * fonts to the object tracker. State changes only mark cached styles as stale; drawing methods
 * convert them when needed and select them before writing. Coordinates are transformed before they
 * are written, so the records hold device units. Clip, text colour and fill mode are remembered as
 * last written to save records, and must be forgotten whenever the DC state they belong to is
 * restored. A saved DC state opened by begin() and unwound by end() encloses each session.
 */
#include "wmf/WmfPaintEngine.h"

#include "wmf/WmfRecordType.h"
#include "wmf/WmfStretchDib.h"
#include "wmf/WmfStyleConversion.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace gentrans::wmf {

namespace {

constexpr int MaxTextBytes = 8192;
constexpr int MaxPolygonsPerRecord = 32767;

const WmfLogPen NullPen{PenNull, 0, 0};
const WmfLogBrush NullBrush{BrushNull, 0, 0};

void writePoints(WmfRecordWriter& out, const WmfPoint* points, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out.word(points[i].x);
        out.word(points[i].y);
    }
}

}  // namespace

WmfPaintEngine::WmfPaintEngine(WmfRecordWriter& out, WmfGdiObjects& objects)
    // Claiming every feature keeps QPainter from rasterising what it thinks we cannot draw;
    // the few things the format lacks (alpha, gradients) are approximated here instead.
    : QPaintEngine(QPaintEngine::AllFeatures), out_(out), objects_(objects) {}

bool WmfPaintEngine::begin(QPaintDevice*) {
    // Taken before saveDc() adds its record, so that a cut here leaves a picture without an
    // unmatched save.
    sessionStart_ = {out_.data().size(), out_.maxRecordWords(), objects_.maxObjects()};
    // A new painter starts from Qt's defaults, and the DC was restored by the previous end(), so
    // neither the styles nor the remembered DC values may carry over.
    pen_ = QPen();
    brush_ = QBrush();
    transform_ = QTransform();
    logPen_.reset();
    logBrush_.reset();
    clipEnabled_ = false;
    clipRect_.reset();
    writtenClip_.reset();
    textColor_.reset();
    fillMode_ = 0;
    // Lets end() return the player's default objects to the DC before deleting ours.
    objects_.saveDc();
    return true;
}

bool WmfPaintEngine::end() {
    // Also unwinds the state saved for a clip that is still set, then the one from begin(), before
    // deleting objects.
    objects_.finish();
    writtenClip_.reset();
    return true;
}

void WmfPaintEngine::updateState(const QPaintEngineState& paintState) {
    const DirtyFlags flags = paintState.state();
    // The pen conversion takes the transform as input and the brush conversion does not, so only
    // the pen goes stale. This step comes before the clip update, which maps with transform_.
    if (flags & DirtyTransform) {
        transform_ = paintState.transform();
        logPen_.reset();
    }
    if (flags & DirtyPen) {
        pen_ = paintState.pen();
        logPen_.reset();
    }
    if (flags & DirtyBrush) {
        brush_ = paintState.brush();
        logBrush_.reset();
    }
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        updateClip(paintState);
    }
}

void WmfPaintEngine::updateClip(const QPaintEngineState& paintState) {
    const DirtyFlags flags = paintState.state();
    if (flags & (DirtyClipPath | DirtyClipRegion)) {
        // Paths and regions are reduced to their bounding rectangle: a circular clip 100 units
        // across lets its whole square through. The result is kept in device units, so later
        // transform changes do not move it.
        const QRectF logical = (flags & DirtyClipPath) ? paintState.clipPath().boundingRect()
                                                       : QRectF(paintState.clipRegion().boundingRect());
        const QRect bounds = deviceBounds(logical);
        switch (paintState.clipOperation()) {
            case Qt::NoClip:
                clipRect_.reset();
                clipEnabled_ = false;
                break;
            case Qt::ReplaceClip:
                clipRect_ = bounds;
                clipEnabled_ = true;
                break;
            case Qt::IntersectClip:
                // With no clip so far, intersecting amounts to setting one.
                clipRect_ = clipRect_ ? clipRect_->intersected(bounds) : bounds;
                clipEnabled_ = true;
                break;
        }
    }
    if (flags & DirtyClipEnabled) {
        // Switching the clip off keeps clipRect_, so switching it on again brings the same
        // rectangle back.
        clipEnabled_ = paintState.isClipEnabled() && clipRect_.has_value();
    }
    applyClip(clipEnabled_ ? clipRect_ : std::nullopt);
}

void WmfPaintEngine::applyClip(const std::optional<QRect>& clip) {
    if (clip == writtenClip_) {
        return;
    }
    // A clip can only be widened by going back to the state saved before it was set.
    if (writtenClip_) {
        objects_.restoreDc();
        // The restore also undid any colour and fill mode set under the old clip. Forgetting them
        // forces new records; 0 matches neither fill mode.
        textColor_.reset();
        fillMode_ = 0;
    }
    writtenClip_ = clip;
    if (clip) {
        objects_.saveDc();
        const QRect& r = *clip;
        const bool empty = r.isEmpty();
        // Bottom and right are exclusive, so they are computed from the size: top 10 and height 5
        // give 15, where QRect::bottom() would give 14. An empty clip becomes 0, 0, 0, 0 and hides
        // all drawing.
        out_.record(MetaIntersectClipRect, {empty ? 0 : r.top() + r.height(), empty ? 0 : r.left() + r.width(),
                                            empty ? 0 : r.top(), empty ? 0 : r.left()});
    }
}

QRect WmfPaintEngine::deviceBounds(const QRectF& logicalBounds) const {
    return deviceAlignedRect(logicalBounds, transform_);
}

QRect WmfPaintEngine::deviceAlignedRect(const QRectF& rect, const QTransform& transform) {
    const QRectF r = transform.mapRect(rect);
    // Edges move outwards to whole units: 1.2 to 3.7 becomes 1 to 4, width 3. A rectangle entirely
    // beyond 32767 has both edges clamped to the same value and ends up empty.
    const int left = toLogicalUnit(std::floor(r.left()));
    const int top = toLogicalUnit(std::floor(r.top()));
    const int right = toLogicalUnit(std::ceil(r.right()));
    const int bottom = toLogicalUnit(std::ceil(r.bottom()));
    return QRect(QPoint(left, top), QSize(std::max(0, right - left), std::max(0, bottom - top)));
}

bool WmfPaintEngine::penVisible() {
    // Converted once after a change and then reused; a call must come before logPen_ is
    // dereferenced.
    if (!logPen_) {
        logPen_ = toLogPen(pen_, transform_);
    }
    return logPen_->style != PenNull;
}

bool WmfPaintEngine::brushVisible() {
    if (!logBrush_) {
        logBrush_ = toLogBrush(brush_);
    }
    return logBrush_->style != BrushNull;
}

// A hidden pen is replaced by the null pen, since the player would otherwise outline the shape
// with whatever pen is current. The short circuit guarantees that logPen_ is filled before it is
// read.
void WmfPaintEngine::selectPen(bool visible) { objects_.selectPen(visible && penVisible() ? *logPen_ : NullPen); }

void WmfPaintEngine::selectBrush(bool visible) {
    objects_.selectBrush(visible && brushVisible() ? *logBrush_ : NullBrush);
}

void WmfPaintEngine::setFillMode(std::uint16_t mode) {
    if (fillMode_ != mode) {
        out_.record(MetaSetPolyFillMode, {mode});
        fillMode_ = mode;
    }
}

void WmfPaintEngine::writePolyline(const QPointF* points, int count) {
    for (const std::vector<WmfPoint>& run : mapPolyline(points, count, transform_)) {
        writePolylineRun(run);
    }
}

void WmfPaintEngine::writePolylineRun(const std::vector<WmfPoint>& run) {
    // Consecutive chunks share their end point so that the line stays unbroken.
    std::size_t start = 0;
    // Stops when only the shared point is left. With a limit of 4, ten points go out as 0-3, 3-6
    // and 6-9. The limit must be at least 2, or start would not advance.
    while (start + 1 < run.size()) {
        const std::size_t end = std::min(run.size(), start + MaxPolylinePoints);
        out_.begin(MetaPolyline);
        out_.word(static_cast<int>(end - start));
        writePoints(out_, run.data() + start, end - start);
        out_.end();
        start = end - 1;
    }
}

void WmfPaintEngine::writePolygon(const std::vector<WmfPoint>& polygon) {
    const std::vector<WmfPoint> points = thinPolygon(polygon, MaxPolygonPoints);
    out_.begin(MetaPolygon);
    out_.word(static_cast<int>(points.size()));
    writePoints(out_, points.data(), points.size());
    out_.end();
}

// Suits only transforms that keep the sides parallel to the axes, because mapRect() returns the
// bounding box of a rotated rectangle. An edge at x = 10 is written as 11.
void WmfPaintEngine::writeBox(std::uint16_t function, const QRectF& rect) {
    const QRectF r = transform_.mapRect(rect).normalized();
    // toLogicalUnit() would turn a non-finite edge into 0 and produce a false box.
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom())) {
        return;
    }
    // The player leaves out the right and bottom edge, which QPainter covers.
    out_.record(function, {toLogicalUnit(r.bottom() + 1), toLogicalUnit(r.right() + 1), toLogicalUnit(r.top()),
                           toLogicalUnit(r.left())});
}

void WmfPaintEngine::drawRects(const QRectF* rects, int rectCount) {
    const bool pen = penVisible();
    const bool brush = brushVisible();
    if (!pen && !brush) {
        return;
    }
    for (int i = 0; i < rectCount; ++i) {
        // Beyond scaling, the corners are mapped one by one and written as a polygon. That call
        // selects its own pen and brush.
        if (transform_.type() <= QTransform::TxScale) {
            selectPen(pen);
            selectBrush(brush);
            writeBox(MetaRectangle, rects[i]);
        } else {
            const QRectF& r = rects[i];
            const QPointF corners[] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
            drawPolygon(corners, 4, ConvexMode);
        }
    }
}

void WmfPaintEngine::drawLines(const QLineF* lines, int lineCount) {
    if (lineCount <= 0 || !penVisible()) {
        return;
    }
    selectPen(true);
    // Lines that continue one another go out as one polyline.
    std::vector<QPointF> run;
    for (int i = 0; i < lineCount; ++i) {
        // Lines (0,0)-(1,0), (1,0)-(1,1) and (5,5)-(6,6) give one run of three points and one of
        // two. The first pass flushes an empty run, which writes nothing.
        if (run.empty() || run.back() != lines[i].p1()) {
            writePolyline(run.data(), static_cast<int>(run.size()));
            run.clear();
            run.push_back(lines[i].p1());
        }
        run.push_back(lines[i].p2());
    }
    writePolyline(run.data(), static_cast<int>(run.size()));
}

void WmfPaintEngine::drawEllipse(const QRectF& rect) {
    // The ellipse record has no tilt. The path stays in logical coordinates because drawPath()
    // applies the transform.
    if (transform_.type() > QTransform::TxScale) {
        QPainterPath path;
        path.addEllipse(rect);
        drawPath(path);
        return;
    }
    const bool pen = penVisible();
    const bool brush = brushVisible();
    if (!pen && !brush) {
        return;
    }
    selectPen(pen);
    selectBrush(brush);
    writeBox(MetaEllipse, rect);
}

void WmfPaintEngine::drawPath(const QPainterPath& path) {
    const bool pen = penVisible();
    const bool brush = brushVisible();
    if (path.isEmpty() || (!pen && !brush)) {
        return;
    }
    // Flattens the curves and applies transform_, which is why the mapping calls below get an
    // identity transform; transform_ there would be applied twice.
    const QList<QPolygonF> subpaths = path.toSubpathPolygons(transform_);
    if (brush) {
        std::vector<std::vector<WmfPoint>> polygons;
        for (const QPolygonF& subpath : subpaths) {
            std::vector<WmfPoint> polygon = thinPolygon(
                mapPolygon(subpath.constData(), static_cast<int>(subpath.size()), QTransform()), MaxPolygonPoints);
            // Fewer than three points enclose no area; the outline below may still draw them.
            if (polygon.size() >= 3 && polygons.size() < MaxPolygonsPerRecord) {
                polygons.push_back(std::move(polygon));
            }
        }
        if (!polygons.empty()) {
            // Filled without a pen, because the player would close each subpath's outline, while
            // an open subpath has to stay open. The outline follows as polylines.
            selectPen(false);
            selectBrush(true);
            setFillMode(path.fillRule() == Qt::WindingFill ? PolyFillWinding : PolyFillAlternate);
            // One record for all subpaths lets the fill rule act across them, so an inner ring can
            // cut a hole; separate polygons would fill it. All point counts precede the first
            // point.
            out_.begin(MetaPolyPolygon);
            out_.word(static_cast<int>(polygons.size()));
            for (const auto& polygon : polygons) {
                out_.word(static_cast<int>(polygon.size()));
            }
            for (const auto& polygon : polygons) {
                writePoints(out_, polygon.data(), polygon.size());
            }
            out_.end();
        }
    }
    if (pen) {
        selectPen(true);
        for (const QPolygonF& subpath : subpaths) {
            for (const auto& run : mapPolyline(subpath.constData(), static_cast<int>(subpath.size()), QTransform())) {
                writePolylineRun(run);
            }
        }
    }
}

void WmfPaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) {
    if (mode == PolylineMode) {
        if (penVisible()) {
            selectPen(true);
            writePolyline(points, pointCount);
        }
        return;
    }
    const bool pen = penVisible();
    const bool brush = brushVisible();
    if (!pen && !brush) {
        return;
    }
    const std::vector<WmfPoint> polygon = mapPolygon(points, pointCount, transform_);
    // Merging may leave a single point, for example for a polygon smaller than one unit; nothing
    // is written then, not even a select record.
    if (polygon.size() < 2) {
        return;
    }
    selectPen(pen);
    selectBrush(brush);
    // ConvexMode falls under the alternate rule too; both rules fill a convex outline alike.
    setFillMode(mode == WindingMode ? PolyFillWinding : PolyFillAlternate);
    writePolygon(polygon);
}

void WmfPaintEngine::drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) {
    drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
}

void WmfPaintEngine::drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                               Qt::ImageConversionFlags) {
    // Partly covered pixels are taken whole: a source from 0.5 to 9.5 reads pixels 0 to 9. A
    // source outside the image leaves an empty part and writes nothing.
    const QRect part = deviceAlignedRect(source, QTransform()).intersected(image.rect());
    const QRect destination = deviceAlignedRect(target, transform_);
    if (part.isEmpty() || destination.isEmpty()) {
        return;
    }
    writeStretchDib(out_, part == image.rect() ? image : image.copy(part), destination);
}

void WmfPaintEngine::drawTextItem(const QPointF& position, const QTextItem& textItem) {
    const QString text = textItem.text();
    const QColor color = pen_.color();
    // Text is coloured by the pen, so having no pen hides it; the brush plays no part.
    if (text.isEmpty() || pen_.style() == Qt::NoPen || color.alpha() == 0) {
        return;
    }
    WmfPoint at;
    // Only the start of the baseline is mapped here, matching the text alignment the device sets
    // once; the transform reaches the letters through the font.
    if (!mapPoint(position, transform_, at)) {
        return;
    }
    objects_.selectFont(toLogFont(textItem.font(), transform_));
    const std::uint32_t colorRef = toColorRef(color);
    if (textColor_ != colorRef) {
        out_.begin(MetaSetTextColor);
        out_.dword(colorRef);
        out_.end();
        textColor_ = colorRef;
    }
    // Characters outside Latin-1 become '?': the records carry 8-bit text.
    const QByteArray bytes = text.toLatin1().left(MaxTextBytes);
    out_.begin(MetaExtTextOut);
    // The record wants y before x. Latin-1 uses one byte per character, so the byte count is also
    // the character count.
    out_.word(at.y);
    out_.word(at.x);
    out_.word(static_cast<int>(bytes.size()));
    out_.word(0);  // no options, no clipping rectangle
    out_.bytes(bytes);
    out_.end();
}

}  // namespace gentrans::wmf
