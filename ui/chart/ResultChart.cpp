/*
 * Keeps the result curves of a fixed set of series and draws them against time on a left and, when
 * magnitudes differ widely, a right value axis. A PlotResultColumn() call checks its indices and
 * hands two columns to plotCurve(), which stores the points, makes a graph and records the curve's
 * bounds. changed() then assigns each series to an axis, fits the ranges from those bounds and
 * queues a repaint. A series' graphs and its two lists of bounds grow and are cleared together.
 */
#include "ui/chart/ResultChart.h"
#include "model/ResultLayout.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "ui/chart/AxisFit.h"
#include "ui/chart/ChartFont.h"
#include "ui/chart/ChartInteraction.h"
#include "ui/chart/ChartRender.h"
#include "ui/chart/CommaLocale.h"
#include "ui/chart/LegendDrag.h"
#include "ui/chart/CurveData.h"
#include "ui/chart/CurveGraph.h"

namespace gentrans {
namespace {

// Legend entries need a marker large enough to show its colour.
constexpr int LegendMarkerPixels = 7;

QCPScatterStyle::ScatterShape scatterShape(MarkerShape marker)
{
    switch (marker) {
    case MarkerShape::Square:
        return QCPScatterStyle::ssSquare;
    case MarkerShape::Circle:
        return QCPScatterStyle::ssCircle;
    case MarkerShape::None:
        break;
    }
    return QCPScatterStyle::ssNone;
}

const QString EarlierSuffix = QStringLiteral(", earlier");

// A share of 0 keeps the colour and 1 gives white; adding 0.5 rounds to the nearest step. A
// channel of 128 with share 0.45 becomes 128 + 57.15 + 0.5, cut to 185.
QColor towardsWhite(const QColor& colour, double share)
{
    const auto mix = [share](int c) { return static_cast<int>(c + (255 - c) * share + 0.5); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

// The sweep's runs: the lower change darker and dashed, the base as stored, the higher lighter
// and dash-dotted; a single run as stored.
QColor runColour(const QColor& colour, int run)
{
    // darker(160) divides the brightness by 1.6, so a black line stays black and only its dash
    // tells the lower run apart.
    if (run == 0)
        return colour.darker(160);
    if (run == 2)
        return towardsWhite(colour, 0.45);
    return colour;
}

// Runs 0 and 2 replace the stored dash, so a series that is dotted by style shows its dots only in
// the other runs.
Qt::PenStyle runDash(Qt::PenStyle stored, int run)
{
    if (run == 0)
        return Qt::DashLine;
    if (run == 2)
        return Qt::DashDotLine;
    return stored;
}

// A points series has no line to dash, so its runs differ by colour alone. Every kind other than
// Points is drawn as a plain line without markers.
void styleCurveGraph(QCPGraph& graph, const ResultSeriesStyle& style, int run)
{
    graph.setAdaptiveSampling(true);
    graph.setAntialiasedScatters(false);
    const QColor pen = runColour(style.penColour, run);
    if (style.kind == SeriesKind::Points) {
        graph.setLineStyle(QCPGraph::lsNone);
        graph.setPen(QPen(pen));
        graph.setScatterStyle(QCPScatterStyle(scatterShape(style.marker), pen, runColour(style.markerFill, run),
                                              markerPixels(style.pointerSize)));
    } else {
        graph.setLineStyle(QCPGraph::lsLine);
        graph.setPen(QPen(QBrush(pen), style.penWidth, runDash(style.penStyle, run)));
        graph.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
}

// A curve of an earlier command: the same dash, much lighter.
void fadeCurveGraph(QCPGraph& graph)
{
    QPen pen = graph.pen();
    // Fading starts from the present colour, so a curve gets paler with each call: a channel of 0
    // goes to 153, then to 214.
    pen.setColor(towardsWhite(pen.color(), 0.6));
    graph.setPen(pen);
    QCPScatterStyle scatter = graph.scatterStyle();
    if (!scatter.isNone()) {
        scatter.setPen(QPen(towardsWhite(scatter.pen().color(), 0.6)));
        scatter.setBrush(towardsWhite(scatter.brush().color(), 0.6));
        graph.setScatterStyle(scatter);
    }
    // A curve can be faded several times, but its name takes the suffix once.
    if (!graph.name().endsWith(EarlierSuffix))
        graph.setName(graph.name() + EarlierSuffix);
}

// The largest absolute value within the bounds, so -5 to 3 gives 5. The result is 0 when there are
// no bounds or they hold nothing but zeros.
double magnitude(const std::vector<DataBounds>& bounds)
{
    double largest = 0.0;
    for (const DataBounds& b : bounds) {
        if (!b.empty())
            largest = std::max({largest, std::abs(b.lower), std::abs(b.upper)});
    }
    return largest;
}

// The legend shows the series colour, which for some series is not the drawing colour.
void styleLegendGraph(QCPGraph& graph, const ResultSeriesStyle& style)
{
    graph.setName(QString::fromUtf8(style.title));
    if (style.kind == SeriesKind::Points) {
        graph.setLineStyle(QCPGraph::lsNone);
        graph.setScatterStyle(QCPScatterStyle(scatterShape(style.marker), QColor(Qt::black), style.colour,
                                              LegendMarkerPixels));
    } else {
        graph.setLineStyle(QCPGraph::lsLine);
        graph.setPen(QPen(QBrush(style.colour), style.penWidth, style.penStyle));
    }
}

}  // namespace

ResultChart::ResultChart(QWidget* parent) : QCustomPlot(parent)
{
    setBackground(QBrush(Qt::white));
    // With this off, a graph enters the legend only through addToLegend(), which makeCurveGraph()
    // calls for each curve.
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);
    useChartFonts(*this);

    setLocale(CommaLocale());
    xAxis->setLabel(QStringLiteral("time [s]"));
    xAxis->setLabelFont(chartFont(FootTextPixels));
    xAxis->setLabelColor(Qt::black);
    yAxis2->setTickLabelFont(chartFont(LabelTextPixels));
    yAxis2->setLabelFont(chartFont(LabelTextPixels));

    for (int s = 0; s < ResultSeriesCount; ++s) {
        QCPGraph* entry = addGraph();
        styleLegendGraph(*entry, resultSeriesStyles()[static_cast<std::size_t>(s)]);
        series_[static_cast<std::size_t>(s)].legendEntry = entry;
    }
    new ChartInteraction(*this, QStringLiteral("t"), QStringLiteral("s"), [this] { fitAxes(); });
    new LegendDrag(*this);
}

// The range check that the public methods taking a series index rely on; the index must pass it
// before it is cast to an unsigned type.
ResultChart::Series& ResultChart::seriesAt(int s)
{
    if (s < 0 || s >= ResultSeriesCount) {
        throw std::out_of_range("chart series index out of range: " + std::to_string(s));
    }
    return series_[static_cast<std::size_t>(s)];
}

// Borrows the check of the other overload, which changes nothing; the cast does not reach callers
// because the result is const again.
const ResultChart::Series& ResultChart::seriesAt(int s) const
{
    return const_cast<ResultChart*>(this)->seriesAt(s);
}

QString ResultChart::seriesTitle(int s) const
{
    // Called only for its range check, as the style array's operator[] has none.
    seriesAt(s);
    return QString::fromUtf8(resultSeriesStyles()[static_cast<std::size_t>(s)].title);
}

const SeriesPoints& ResultChart::seriesPoints(int s) const
{
    return seriesAt(s).points;
}

// Clears with the private clearSeries() and calls changed() once at the end, so the axes are not
// refitted after every series.
void ResultChart::ClearAllSeries()
{
    for (int s = 0; s < seriesCount(); ++s) {
        clearSeries(seriesAt(s));
    }
    changed();
}

void ResultChart::ClearSeries(int s)
{
    clearSeries(seriesAt(s));
    changed();
}

// Leaves the axes and the display as they are, so the caller must call changed() afterwards.
// removeGraph() deletes the graphs, which is why their pointers are dropped at once; the points go
// last because graphs were given spans into them. The legend entry stays.
void ResultChart::clearSeries(Series& series)
{
    for (QCPGraph* graph : series.curves) {
        removeGraph(graph);
    }
    series.curves.clear();
    series.keyBounds.clear();
    series.valueBounds.clear();
    series.points.clear();
}

// Copies the time column and column k, so the copy's columns are 0 and 1 whatever k was: for k =
// 7, table column 7 is drawn as column 1. Bad indices throw even for an empty table, except that k
// is compared with the table's own width only when there are rows.
void ResultChart::PlotResultColumn(const ResultTable& results, int k, int s, const CurveRun& run)
{
    seriesAt(s);
    if (k < 0 || k >= ResultColumnCount) {
        throw std::out_of_range("result column out of range: " + std::to_string(k));
    }
    if (results.empty()) {
        return;
    }
    if (static_cast<std::size_t>(k) >= results.columnCount()) {
        throw std::out_of_range("result table has no column " + std::to_string(k));
    }
    // Only the two columns drawn: the table may change before the curve goes.
    plotCurve(std::make_shared<const RunColumns>(results, std::initializer_list<std::size_t>{0, static_cast<std::size_t>(k)}),
              0, 1, s, run);
}

// Draws from the shared columns without copying them first, so k keeps its own number here.
// Several calls with the same object let timesOf() reuse its scan of the times. A null pointer
// counts as an empty run.
void ResultChart::PlotResultColumn(const std::shared_ptr<const RunColumns>& results, int k, int s, const CurveRun& run)
{
    seriesAt(s);
    if (k < 0) {
        throw std::out_of_range("result column out of range: " + std::to_string(k));
    }
    if (!results || results->rowCount() == 0) {
        return;
    }
    if (static_cast<std::size_t>(k) >= results->columnCount()) {
        throw std::out_of_range("result table has no column " + std::to_string(k));
    }
    plotCurve(results, 0, static_cast<std::size_t>(k), s, run);
}

void ResultChart::plotCurve(const std::shared_ptr<const RunColumns>& results, std::size_t x, std::size_t y, int s,
                            const CurveRun& run)
{
    Series& series = seriesAt(s);
    series.points.appendCurve(results->column(x), results->column(y), results);

    // Both callers have turned away runs without rows, so the newest curve is the one just
    // appended and the subtraction cannot wrap below zero.
    const std::size_t c = series.points.curveCount() - 1;
    const std::span<const double> xs = series.points.curveXs(c);
    const std::span<const double> ys = series.points.curveYs(c);
    const Times& times = timesOf(results, xs);
    CurveGraph* graph = makeCurveGraph(s, run);
    series.curves.push_back(graph);
    // Finite times that never go back let the graph take the stored spans directly. Only the
    // times' bounds are remembered between curves, so the values are still scanned here.
    if (times.viewable) {
        graph->setView(xs, ys);
        DataBounds values;
        for (const double v : ys) {
            // Infinite or NaN values must stay out of the bounds, or the axis could not be fitted
            // to the rest.
            if (std::isfinite(v)) {
                values.include(v);
            }
        }
        series.keyBounds.push_back(times.bounds);
        series.valueBounds.push_back(values);
    } else {
        // Times that run backwards or are not finite take this way instead, and the bounds then
        // come from the converted curve.
        const CurveData curve = CurveData::fromPoints(xs, ys);
        curve.applyTo(*graph);
        series.keyBounds.push_back(curve.keys);
        series.valueBounds.push_back(curve.values);
    }
    changed();
}

// Returns a reference to the single remembered entry, which the next call for other times
// overwrites, so use it before calling again. The entry does not keep the run alive.
const ResultChart::Times& ResultChart::timesOf(const std::shared_ptr<const RunColumns>& owner,
                                               std::span<const double> xs)
{
    // The columns of one run share their times: look at them once. The owner must still be the
    // same object, or its memory could have gone to another run's.
    if (times_.owner.lock() == owner && times_.xs.data() == xs.data() && times_.xs.size() == xs.size()) {
        return times_;
    }
    Times times;
    times.owner = owner;
    times.xs = xs;
    times.viewable = true;
    for (std::size_t r = 0; r < xs.size(); ++r) {
        const double t = xs[r];
        // Equal neighbours are allowed: 0, 1, 1, 2 is viewable, while 0, 2, 1 is not. The test on
        // r keeps the first time from being compared with one before it.
        if (!std::isfinite(t) || (r > 0 && t < xs[r - 1])) {
            times.viewable = false;
        }
        if (std::isfinite(t)) {
            times.bounds.include(t);
        }
    }
    times_ = times;
    return times_;
}

// Names the curve after its series plus the run's caption, as in "Ud, caption". It starts on the
// left axis; chooseAxes() moves it when changed() runs.
CurveGraph* ResultChart::makeCurveGraph(int s, const CurveRun& run)
{
    // Owned by the plot, like the graphs addGraph() makes.
    auto* graph = new CurveGraph(xAxis, yAxis);
    graph->setName(run.caption.isEmpty() ? seriesTitle(s) : seriesTitle(s) + QStringLiteral(", ") + run.caption);
    styleCurveGraph(*graph, resultSeriesStyles()[static_cast<std::size_t>(s)], run.run);
    graph->addToLegend();
    return graph;
}

// Fades the curves present now, so call it before plotting the ones that should keep their full
// colours. Fading alters no bounds, hence a repaint without a new fit.
void ResultChart::markCurvesEarlier()
{
    for (Series& series : series_) {
        for (QCPGraph* graph : series.curves) {
            fadeCurveGraph(*graph);
        }
    }
    replot(rpQueuedReplot);
}

bool ResultChart::onRightAxis(int s) const
{
    return seriesAt(s).right;
}

// Splits the series between the axes when the largest magnitude is at least RightAxisRatio times
// the smallest. Series without data or with only zeros are left out of that comparison and stay on
// the left.
void ResultChart::chooseAxes()
{
    double largest = 0.0;
    double smallest = std::numeric_limits<double>::infinity();
    for (const Series& series : series_) {
        const double m = magnitude(series.valueBounds);
        if (m > 0.0) {
            largest = std::max(largest, m);
            smallest = std::min(smallest, m);
        }
    }
    // Without any non-zero value smallest is still infinity; testing largest first settles that
    // case.
    const bool split = largest > 0.0 && largest >= RightAxisRatio * smallest;
    // The geometric mean lies midway in ratio: for magnitudes 1, 4 and 10000 it is 100, so after a
    // split only the third series goes right.
    const double divide = split ? std::sqrt(largest * smallest) : 0.0;
    QStringList rightNames;
    for (int s = 0; s < ResultSeriesCount; ++s) {
        Series& series = series_[static_cast<std::size_t>(s)];
        series.right = split && magnitude(series.valueBounds) > divide;
        QCPAxis* axis = series.right ? yAxis2 : yAxis;
        for (QCPGraph* graph : series.curves) {
            if (graph->valueAxis() != axis)
                graph->setValueAxis(axis);
        }
        if (series.right)
            rightNames << seriesTitle(s);
    }
    yAxis2->setVisible(split);
    yAxis2->setLabel(rightNames.join(QStringLiteral(", ")));
}

void ResultChart::setLegendVisible(bool visible)
{
    legend->setVisible(visible);
    replot(rpQueuedReplot);
}

bool ResultChart::legendVisible() const
{
    return legend->visible();
}

QString ResultChart::footText() const
{
    return xAxis->label();
}

int ResultChart::curveGraphCount(int s) const
{
    return static_cast<int>(seriesAt(s).curves.size());
}

// The pointer holds until the series is cleared, which deletes the graph.
QCPGraph* ResultChart::curveGraph(int s, int c) const
{
    const Series& series = seriesAt(s);
    if (c < 0 || static_cast<std::size_t>(c) >= series.curves.size()) {
        throw std::out_of_range("chart curve index out of range: " + std::to_string(c));
    }
    return series.curves[static_cast<std::size_t>(c)];
}

// Made once in the constructor and kept by clearSeries(), unlike the curve graphs.
QCPGraph* ResultChart::legendGraph(int s) const
{
    return seriesAt(s).legendEntry;
}

void ResultChart::fitAxes()
{
    // Must come first, because it sets the right flag that decides below which axis a series'
    // values count for.
    chooseAxes();
    DataBounds keys;
    DataBounds values;
    DataBounds rightValues;
    for (const Series& series : series_) {
        for (const DataBounds& b : series.keyBounds) {
            keys.include(b);
        }
        for (const DataBounds& b : series.valueBounds) {
            (series.right ? rightValues : values).include(b);
        }
    }
    fitAxis(*xAxis, keys);
    fitAxis(*yAxis, values);
    fitAxis(*yAxis2, rightValues);
}

// The fit runs at once on every call, but queued repaints merge: plotting three columns in one
// handler fits three times and paints once.
void ResultChart::changed()
{
    fitAxes();
    replot(rpQueuedReplot);
}

void ResultChart::renderTo(QPainter& painter, int width, int height)
{
    renderChart(*this, painter, width, height);
}

}  // namespace gentrans
