#include "ui/chart/ResultChart.h"
#include "model/ResultLayout.h"

#include <stdexcept>
#include <string>

#include "ui/chart/AxisFit.h"
#include "ui/chart/ChartFont.h"
#include "ui/chart/ChartInteraction.h"
#include "ui/chart/ChartRender.h"
#include "ui/chart/CurveData.h"
#include "ui/chart/ThinnedGraph.h"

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

void styleCurveGraph(QCPGraph& graph, const ResultSeriesStyle& style)
{
    graph.setAdaptiveSampling(true);
    graph.setAntialiasedScatters(false);
    if (style.kind == SeriesKind::Points) {
        graph.setLineStyle(QCPGraph::lsNone);
        graph.setPen(QPen(style.penColour));
        graph.setScatterStyle(QCPScatterStyle(scatterShape(style.marker), style.penColour, style.markerFill,
                                              markerPixels(style.pointerSize)));
    } else {
        graph.setLineStyle(QCPGraph::lsLine);
        graph.setPen(QPen(QBrush(style.penColour), style.penWidth, style.penStyle));
        graph.setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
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
    setAutoAddPlottableToLegend(false);
    legend->setVisible(false);
    useChartFonts(*this);

    foot_ = new QCPTextElement(this, QStringLiteral("time [s]"), chartFont(FootTextPixels));
    foot_->setTextColor(Qt::black);
    plotLayout()->insertRow(1);
    plotLayout()->addElement(1, 0, foot_);

    for (int s = 0; s < ResultSeriesCount; ++s) {
        QCPGraph* entry = addGraph();
        styleLegendGraph(*entry, resultSeriesStyles()[static_cast<std::size_t>(s)]);
        entry->addToLegend();
        series_[static_cast<std::size_t>(s)].legendEntry = entry;
    }
    new ChartInteraction(*this, QStringLiteral("t"), QStringLiteral("s"), [this] { fitAxes(); });
}

ResultChart::Series& ResultChart::seriesAt(int s)
{
    if (s < 0 || s >= ResultSeriesCount) {
        throw std::out_of_range("chart series index out of range: " + std::to_string(s));
    }
    return series_[static_cast<std::size_t>(s)];
}

const ResultChart::Series& ResultChart::seriesAt(int s) const
{
    return const_cast<ResultChart*>(this)->seriesAt(s);
}

QString ResultChart::seriesTitle(int s) const
{
    seriesAt(s);
    return QString::fromUtf8(resultSeriesStyles()[static_cast<std::size_t>(s)].title);
}

const SeriesPoints& ResultChart::seriesPoints(int s) const
{
    return seriesAt(s).points;
}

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

void ResultChart::PlotResultColumn(const ResultTable& results, int k, int s)
{
    Series& series = seriesAt(s);
    if (k < 0 || k >= ResultColumnCount) {
        throw std::out_of_range("result column out of range: " + std::to_string(k));
    }
    if (results.empty()) {
        return;
    }
    if (static_cast<std::size_t>(k) >= results.columnCount()) {
        throw std::out_of_range("result table has no column " + std::to_string(k));
    }
    const double* first = results.row(0);
    series.points.appendCurve(first, first + k, results.rowCount(), results.columnCount());

    const std::size_t c = series.points.curveCount() - 1;
    const CurveData curve = CurveData::fromPoints(series.points.curveXs(c), series.points.curveYs(c));
    QCPGraph* graph = makeCurveGraph(s);
    curve.applyTo(*graph);
    series.curves.push_back(graph);
    series.keyBounds.push_back(curve.keys);
    series.valueBounds.push_back(curve.values);
    changed();
}

QCPGraph* ResultChart::makeCurveGraph(int s)
{
    // Owned by the plot, like the graphs addGraph() makes.
    QCPGraph* graph = new ThinnedGraph(xAxis, yAxis);
    graph->setName(seriesTitle(s));
    styleCurveGraph(*graph, resultSeriesStyles()[static_cast<std::size_t>(s)]);
    return graph;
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
    return foot_->text();
}

int ResultChart::curveGraphCount(int s) const
{
    return static_cast<int>(seriesAt(s).curves.size());
}

QCPGraph* ResultChart::curveGraph(int s, int c) const
{
    const Series& series = seriesAt(s);
    if (c < 0 || static_cast<std::size_t>(c) >= series.curves.size()) {
        throw std::out_of_range("chart curve index out of range: " + std::to_string(c));
    }
    return series.curves[static_cast<std::size_t>(c)];
}

QCPGraph* ResultChart::legendGraph(int s) const
{
    return seriesAt(s).legendEntry;
}

void ResultChart::fitAxes()
{
    DataBounds keys;
    DataBounds values;
    for (const Series& series : series_) {
        for (const DataBounds& b : series.keyBounds) {
            keys.include(b);
        }
        for (const DataBounds& b : series.valueBounds) {
            values.include(b);
        }
    }
    fitAxis(*xAxis, keys);
    fitAxis(*yAxis, values);
}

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
