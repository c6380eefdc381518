/*
 * Holds the fixed look of the 21 result series and the units of their columns. Both tables are
 * indexed by the same number, the result column, so an entry may only be inserted or moved in both
 * at once. The styles are built on the first request and shared from then on, while a unit is
 * looked up per call, as it depends on the kind of results.
 */
#include "charts/ResultSeriesStyle.h"

namespace gentrans {
namespace {

// Readable on white and told apart by colour-blind readers: the Okabe-Ito colours and Paul
// Tol's muted ones, no pure yellow or lime; series that share a hue differ in dash or marker.
const QColor Vermillion(213, 94, 0);
const QColor BluishGreen(0, 158, 115);
const QColor Blue(0, 114, 178);
const QColor Orange(230, 159, 0);
const QColor SkyBlue(86, 180, 233);
const QColor ReddishPurple(204, 121, 167);
const QColor Gray(119, 119, 119);
const QColor Teal(0, 128, 128);
const QColor Indigo(51, 34, 136);
const QColor Wine(136, 34, 85);
const QColor Green(17, 119, 51);
const QColor Olive(153, 153, 51);
const QColor Rose(204, 102, 119);
const QColor Cyan(68, 170, 153);
const QColor Purple(170, 68, 153);
const QColor Black(0, 0, 0);

// The one colour serves as series colour, drawing colour and marker fill.
ResultSeriesStyle points(const char* title, const QColor& colour) {
    return {title, SeriesKind::Points, colour, colour, 1, Qt::SolidLine, MarkerShape::Square, colour, 1};
}

ResultSeriesStyle fastLine(const char* title, const QColor& colour, int width = 1) {
    return {title, SeriesKind::FastLine, colour, colour, width, Qt::SolidLine, MarkerShape::None, colour, 0};
}

}  // namespace

const std::array<ResultSeriesStyle, ResultSeriesCount>& resultSeriesStyles() {
    static const std::array<ResultSeriesStyle, ResultSeriesCount> styles = [] {
        std::array<ResultSeriesStyle, ResultSeriesCount> s = {
            points("time", Vermillion),   fastLine("Id", BluishGreen),  fastLine("If", Blue),
            points("iD1", Orange),        points("iD2", SkyBlue),       fastLine("Iq", Orange),
            points("iQ1", Gray),          points("iQ2", ReddishPurple), points("iQ3", Teal),
            fastLine("w", Indigo),        fastLine("delta", Purple),    fastLine("alfa", Green),
            fastLine("beta", Olive),      fastLine("Ud", Rose),         fastLine("Uq", Black),
            fastLine("U", Vermillion, 2), fastLine("I", Cyan),          fastLine("P", Wine),
            points("Te", ReddishPurple),  fastLine("IU", Black),        fastLine("for comparison", Black),
        };
        // These adjustments go by position. Te shares its colour with iQ2 and differs by its round
        // marker; IU is dotted because Uq is also black.
        s[18].marker = MarkerShape::Circle;
        s[19].penStyle = Qt::DotLine;
        s[20].kind = SeriesKind::Line;
        return s;
    }();
    return styles;
}

// Unlike the chart's index checks, a column outside the table gives an empty unit and no
// exception.
QString ResultUnit(int column, bool circuit) {
    static const std::array<const char*, ResultSeriesCount> generator = {
        "s",   "rel.", "rel.", "rel.", "rel.", "rel.", "rel.", "rel.", "rel.",        "rad/s", "rad",
        "rad", "rad",  "rel.", "rel.", "rel.", "rel.", "rel.", "rel.", "rel.\u00b7s", ""};
    if (column < 0 || column >= ResultSeriesCount) return {};
    // Only columns 1 and 2 change for a circuit: column 2 gives "A" instead of "rel.", and column
    // 9 stays "rad/s".
    if (circuit && (column == 1 || column == 2)) return column == 1 ? QStringLiteral("C") : QStringLiteral("A");
    return QString::fromUtf8(generator[static_cast<std::size_t>(column)]);
}

}  // namespace gentrans
