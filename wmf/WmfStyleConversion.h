#pragma once

#include "wmf/WmfLogBrush.h"
#include "wmf/WmfLogFont.h"
#include "wmf/WmfLogPen.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QTransform>

#include <cstdint>

namespace gentrans::wmf {

// COLORREF of a colour. The format has no alpha: a translucent colour is mixed with white paper,
// a fully transparent one is the caller's to leave out.
std::uint32_t toColorRef(const QColor& color);

// Pen in device units: cosmetic pens keep their width, others are scaled by the transform.
// Dashed and dotted styles map to PS_DASH/PS_DOT (custom dashes to PS_DASH); NoPen, an empty pen
// brush or a fully transparent colour give PS_NULL.
WmfLogPen toLogPen(const QPen& pen, const QTransform& transform);

// Solid and hatched brushes keep their look; gradients become their first stop's colour and
// dense or texture patterns their brush colour. NoBrush or full transparency give BS_NULL.
WmfLogBrush toLogBrush(const QBrush& brush);

// Font for text drawn under the transform: height from the pixel size (point sizes taken at
// 96 dpi) scaled by the transform, escapement from the direction of the transformed baseline.
WmfLogFont toLogFont(const QFont& font, const QTransform& transform);

}  // namespace gentrans::wmf
