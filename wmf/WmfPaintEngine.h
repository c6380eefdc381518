#pragma once

#include "wmf/WmfGdiObjects.h"
#include "wmf/WmfGeometry.h"
#include "wmf/WmfRecordWriter.h"

#include <QBrush>
#include <QFont>
#include <QPaintEngine>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace gentrans::wmf {

// Turns QPainter calls into WMF drawing records appended to a writer. Coordinates are device
// pixels after the painter's transform; the caller sets up the mapping mode and window.
// Supported: lines, polylines (split into records of at most MaxPolylinePoints), polygons, paths
// (flattened), rectangles, ellipses and text (as the painter's font, rotated by the transform).
// Clipping is approximated by the bounding rectangle of the clip (SaveDC + IntersectClipRect).
// Pixmaps and images become 24-bit DIBs in the bounding box of their target (not rotated).
// Every pen, brush and font created is deleted by end().
// Work is linear in the number of points drawn.
class WmfPaintEngine : public QPaintEngine {
public:
    static constexpr int MaxPolylinePoints = 4000;
    static constexpr std::size_t MaxPolygonPoints = 32767;

    // What the output held when the current painter began; lets a reader take a complete file
    // while a painter is still active.
    struct Snapshot {
        qsizetype bytes = 0;
        std::uint32_t maxRecordWords = 0;
        int objects = 0;
    };

    WmfPaintEngine(WmfRecordWriter& out, WmfGdiObjects& objects);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& paintState) override;

    void drawRects(const QRectF* rects, int rectCount) override;
    void drawLines(const QLineF* lines, int lineCount) override;
    void drawEllipse(const QRectF& rect) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override;
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& position, const QTextItem& textItem) override;
    Type type() const override { return QPaintEngine::User; }

    const Snapshot& sessionStart() const { return sessionStart_; }

private:
    void updateClip(const QPaintEngineState& paintState);
    void applyClip(const std::optional<QRect>& clip);
    QRect deviceBounds(const QRectF& logicalBounds) const;
    // The rectangle's transformed bounds in whole pixels, clamped to the 16-bit range.
    static QRect deviceAlignedRect(const QRectF& rect, const QTransform& transform);

    bool penVisible();
    bool brushVisible();
    void selectPen(bool visible);
    void selectBrush(bool visible);
    void setFillMode(std::uint16_t mode);

    void writePolyline(const QPointF* points, int count);
    void writePolylineRun(const std::vector<WmfPoint>& run);
    void writePolygon(const std::vector<WmfPoint>& polygon);
    void writeBox(std::uint16_t function, const QRectF& rect);

    WmfRecordWriter& out_;
    WmfGdiObjects& objects_;
    Snapshot sessionStart_;

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    std::optional<WmfLogPen> logPen_;  // pen_ under transform_, computed when first needed
    std::optional<WmfLogBrush> logBrush_;

    bool clipEnabled_ = false;
    std::optional<QRect> clipRect_;     // device pixels, valid while clipping is enabled
    std::optional<QRect> writtenClip_;  // what the records currently clip to

    // Reset by every RestoreDC, which brings back the values of the saved state.
    std::optional<std::uint32_t> textColor_;
    std::uint16_t fillMode_ = 0;
};

}  // namespace gentrans::wmf
