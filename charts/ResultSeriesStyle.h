#pragma once

#include <QColor>
#include <QString>
#include <Qt>

#include <array>

namespace gentrans {

// How a series of the result chart draws its points.
enum class SeriesKind {
    Points,    // a marker at every point, no line
    FastLine,  // a line, no markers
    Line,      // a line, no markers (the comparison curve)
};

enum class MarkerShape { None, Square, Circle };

// Look of one result-chart series. colour is the series colour, the one the legend shows;
// the drawing may differ from it.
struct ResultSeriesStyle {
    const char* title;
    SeriesKind kind;
    QColor colour;
    QColor penColour;
    int penWidth;
    Qt::PenStyle penStyle;
    MarkerShape marker;
    QColor markerFill;
    int pointerSize;  // marker half-size: drawn 2 * pointerSize + 1 pixels wide
};

inline constexpr int ResultSeriesCount = 21;
// Series s shows result column s for s < 20; series 20 takes a comparison curve.
inline constexpr int ComparisonSeries = 20;

// The 21 series of the result chart in list order.
const std::array<ResultSeriesStyle, ResultSeriesCount>& resultSeriesStyles();

// The unit of result column (series) s as an axis title gives it: "rel." for per-unit values;
// the circuit's column 1 is its charge (C), column 2 its current (A). Empty for the comparison.
QString ResultUnit(int s, bool circuit);

// Width in pixels of a marker of the given pointer size.
constexpr int markerPixels(int pointerSize) { return 2 * pointerSize + 1; }

}  // namespace gentrans
