/*
 * Supplies the fixed look of every result series as one table, indexed by series number. Two
 * helpers fill in the usual point and line styles, and the few series that differ are then
 * adjusted by index. The chart draws curves with penColour and markerFill, and styles the legend
 * graphs with colour.
 */
#include "ui/chart/ResultSeriesStyle.h"

namespace gentrans {
namespace {

const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Purple(128, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Blue(0, 0, 255);
const QColor Gray(128, 128, 128);
const QColor Fuchsia(255, 0, 255);
const QColor Teal(0, 128, 128);
const QColor Navy(0, 0, 128);
const QColor Maroon(128, 0, 0);
const QColor Lime(0, 255, 0);
const QColor Olive(128, 128, 0);
const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor FieldCurrentBlue(0, 128, 192);

ResultSeriesStyle points(const char* title, const QColor& colour)
{
    return {title, SeriesKind::Points, colour, colour, 1, Qt::SolidLine, MarkerShape::Square, colour, 1};
}

ResultSeriesStyle fastLine(const char* title, const QColor& colour, int width = 1)
{
    return {title, SeriesKind::FastLine, colour, colour, width, Qt::SolidLine, MarkerShape::None, colour, 0};
}

}  // namespace

const std::array<ResultSeriesStyle, ResultSeriesCount>& resultSeriesStyles()
{
    // Built on the first call and shared by all later ones, so the returned reference stays valid.
    static const std::array<ResultSeriesStyle, ResultSeriesCount> styles = [] {
        // The position is the series number, from "time" at 0 to "for comparison" at 20; moving an
        // entry means changing the indices below.
        std::array<ResultSeriesStyle, ResultSeriesCount> s = {
            points("time", Red),
            fastLine("Id", Green),
            fastLine("If", FieldCurrentBlue),
            points("iD1", Yellow),
            points("iD2", Blue),
            fastLine("Iq", Red),
            points("iQ1", Gray),
            points("iQ2", Fuchsia),
            points("iQ3", Teal),
            fastLine("w", Navy),
            fastLine("delta", Maroon),
            fastLine("alfa", Lime),
            fastLine("beta", Olive),
            fastLine("Ud", Red),
            fastLine("Uq", Black),
            fastLine("U", Blue, 2),
            fastLine("I", Olive),
            fastLine("P", Maroon),
            points("Te", White),
            fastLine("IU", Black),
            fastLine("for comparison", Black),
        };
        // "If" is drawn in purple but keeps its blue as the series colour.
        s[2].penColour = Purple;
        // "Te" has white as its series colour, which would vanish on the chart's white background,
        // so its markers are fuchsia.
        s[18].marker = MarkerShape::Circle;
        s[18].markerFill = Fuchsia;
        s[18].penColour = Fuchsia;
        s[19].penStyle = Qt::DotLine;
        s[20].kind = SeriesKind::Line;
        return s;
    }();
    return styles;
}

}  // namespace gentrans
