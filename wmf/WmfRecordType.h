/*
 * Gives names to the numbers that go into WMF records: function codes for the record header, then
 * parameter values for mapping, background, polygon fill, text alignment, pens and brushes. The
 * enum is unscoped over 16 bits, so its members pass straight to WmfRecordWriter::begin() and
 * record(). The values are written to the output unchanged.
 */
#pragma once

#include <cstdint>

namespace gentrans::wmf {

// Record function numbers of [MS-WMF] 2.1.1.1 that this writer emits.
enum RecordType : std::uint16_t {
    MetaEof = 0x0000,
    MetaSaveDc = 0x001E,
    MetaSetBkMode = 0x0102,
    MetaSetMapMode = 0x0103,
    MetaSetPolyFillMode = 0x0106,
    MetaRestoreDc = 0x0127,
    MetaSelectObject = 0x012D,
    MetaSetTextAlign = 0x012E,
    MetaDeleteObject = 0x01F0,
    MetaSetTextColor = 0x0209,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateFontIndirect = 0x02FB,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolygon = 0x0324,
    MetaPolyline = 0x0325,
    MetaIntersectClipRect = 0x0416,
    MetaEllipse = 0x0418,
    MetaRectangle = 0x041B,
    MetaPolyPolygon = 0x0538,
    MetaExtTextOut = 0x0A32,
    MetaStretchDib = 0x0F43,
};

// Constants of the records above.
inline constexpr std::uint16_t MapModeAnisotropic = 8;
inline constexpr std::uint16_t BkModeTransparent = 1;
inline constexpr std::uint16_t PolyFillAlternate = 1;
inline constexpr std::uint16_t PolyFillWinding = 2;
// TA_BASELINE is 24 (0x18) and the other two flags are zero, so the text position is the left end
// of the baseline.
inline constexpr std::uint16_t TextAlignLeftBaseline = 0x0018;  // TA_LEFT | TA_BASELINE | TA_NOUPDATECP

inline constexpr std::uint16_t PenSolid = 0;
inline constexpr std::uint16_t PenDash = 1;
inline constexpr std::uint16_t PenDot = 2;
inline constexpr std::uint16_t PenDashDot = 3;
inline constexpr std::uint16_t PenDashDotDot = 4;
// Still a pen that can be selected, but it draws no outline.
inline constexpr std::uint16_t PenNull = 5;

inline constexpr std::uint16_t BrushSolid = 0;
inline constexpr std::uint16_t BrushNull = 1;
inline constexpr std::uint16_t BrushHatched = 2;

}  // namespace gentrans::wmf
