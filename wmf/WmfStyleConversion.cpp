/*
 * Translates Qt pens, brushes, colours and fonts into the plain values that WMF object records
 * hold. Pens and fonts take the transform because their sizes are stored in device units; brushes
 * do not depend on it. Gradients are reduced to one colour by brushColor() before toColorRef()
 * packs it, and pens or brushes that would paint nothing become null styles first.
 */
#include "wmf/WmfStyleConversion.h"

#include "wmf/WmfRecordType.h"

#include <QGradient>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gentrans::wmf {

namespace {

constexpr double DevicePixelsPerInch = 96.0;
constexpr double PointsPerInch = 72.0;

// How long a unit length becomes along the given direction.
double lengthScale(const QTransform& transform, const QPointF& direction) {
    // Mapping a segment from the origin, not just its end point, cancels the translation.
    const QLineF mapped = transform.map(QLineF(QPointF(0, 0), direction));
    const double length = mapped.length();
    return std::isfinite(length) ? length : 1.0;
}

int roundedClamped(double value, int low, int high) {
    // NaN would pass through std::clamp into std::lround, which has no defined result for it.
    // Infinities also give the low bound, not the high one.
    if (!std::isfinite(value)) {
        return low;
    }
    return static_cast<int>(std::lround(std::clamp(value, static_cast<double>(low), static_cast<double>(high))));
}

QColor brushColor(const QBrush& brush) {
    if (const QGradient* gradient = brush.gradient(); gradient != nullptr && !gradient->stops().isEmpty()) {
        return gradient->stops().front().second;
    }
    return brush.color();
}

}  // namespace

std::uint32_t toColorRef(const QColor& color) {
    const QColor rgb = color.toRgb();
    const double alpha = rgb.alphaF();
    auto mix = [alpha](int channel) {
        return static_cast<std::uint32_t>(std::lround(channel * alpha + 255.0 * (1.0 - alpha))) & 0xFFu;
    };
    // Red sits in the lowest byte: opaque (255, 128, 0) becomes 0x000080FF.
    return mix(rgb.red()) | (mix(rgb.green()) << 8) | (mix(rgb.blue()) << 16);
}

WmfLogPen toLogPen(const QPen& pen, const QTransform& transform) {
    const QBrush& brush = pen.brush();
    // For a gradient, only the first stop's alpha decides whether the pen vanishes.
    if (pen.style() == Qt::NoPen || brush.style() == Qt::NoBrush || brushColor(brush).alpha() == 0) {
        return {PenNull, 0, 0};
    }
    WmfLogPen result;
    switch (pen.style()) {
        case Qt::DashLine:
        case Qt::CustomDashLine:
            result.style = PenDash;
            break;
        case Qt::DotLine:
            result.style = PenDot;
            break;
        case Qt::DashDotLine:
            result.style = PenDashDot;
            break;
        case Qt::DashDotDotLine:
            result.style = PenDashDotDot;
            break;
        default:
            result.style = PenSolid;
            break;
    }
    double width = pen.widthF();
    // Scaling by 2 and 8 has determinant 16, so a width of 3 becomes 12. The absolute value keeps
    // mirrored transforms, whose determinant is negative, from yielding NaN.
    if (!pen.isCosmetic()) {
        // Area-preserving scale: right for uniform scaling, a fair middle otherwise.
        width *= std::sqrt(std::abs(transform.determinant()));
    }
    // A zero-width pen, which Qt treats as cosmetic, comes out one pixel wide.
    result.width = std::max(1, roundedClamped(width, 1, 32767));
    result.color = toColorRef(brushColor(brush));
    return result;
}

WmfLogBrush toLogBrush(const QBrush& brush) {
    const QColor color = brushColor(brush);
    if (brush.style() == Qt::NoBrush || color.alpha() == 0) {
        return {BrushNull, 0, 0};
    }
    WmfLogBrush result{BrushSolid, toColorRef(color), 0};
    auto hatched = [&result](std::uint16_t hatch) {
        result.style = BrushHatched;
        result.hatch = hatch;
    };
    switch (brush.style()) {
        case Qt::HorPattern:
            hatched(0);
            break;
        case Qt::VerPattern:
            hatched(1);
            break;
        case Qt::FDiagPattern:
            hatched(2);
            break;
        case Qt::BDiagPattern:
            hatched(3);
            break;
        case Qt::CrossPattern:
            hatched(4);
            break;
        case Qt::DiagCrossPattern:
            hatched(5);
            break;
        // Gradient, dense and texture styles keep the solid brush set above.
        default:
            break;
    }
    return result;
}

WmfLogFont toLogFont(const QFont& font, const QTransform& transform) {
    // pixelSize() is -1 for a font sized in points; 12 points then give 16 pixels.
    double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * DevicePixelsPerInch / PointsPerInch;
    // Written as a negation so that NaN also takes the fallback.
    if (!(pixels > 0)) {
        pixels = 12;
    }
    // The vertical direction is measured because the result is a height; horizontal stretching
    // does not affect it.
    pixels *= lengthScale(transform, QPointF(0, 1));

    const QLineF baseline = transform.map(QLineF(QPointF(0, 0), QPointF(1, 0)));
    // Device y grows downwards while escapement counts anticlockwise, hence the negated dy. A Qt
    // rotation by 90 degrees maps the baseline to (0, 1), giving -90 here and 2700 tenths after
    // the wrap below.
    double degrees = std::atan2(-baseline.dy(), baseline.dx()) * 180.0 / std::numbers::pi;
    if (!std::isfinite(degrees)) {
        degrees = 0;
    }
    // The remainder keeps the sign of its operand, so negative angles need one more turn to land
    // in 0 to 3599.
    int tenths = static_cast<int>(std::lround(degrees * 10.0)) % 3600;
    if (tenths < 0) {
        tenths += 3600;
    }

    WmfLogFont result;
    // A negative height asks for the character height rather than the taller cell height.
    result.height = -roundedClamped(pixels, 1, 32767);
    result.escapement = tenths;
    result.weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    result.italic = font.style() != QFont::StyleNormal;
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    // Leaves room for the terminating zero in the 32-byte face name; characters outside Latin-1
    // are lost.
    result.faceName = font.family().toLatin1().left(31);
    return result;
}

}  // namespace gentrans::wmf
