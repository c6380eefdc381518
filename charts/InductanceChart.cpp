/*
 * Draws two inductance curves against stator current, keeping for each series a full point list
 * beside the points its graph draws. addPoint stores a point in the list, widens the series' key
 * bounds, then either appends to the graph or rebuilds it through redraw. Changes to the points
 * end in changed, which refits the bottom axis to both series and queues a replot.
 * FillInductanceChart empties the chart before it feeds in new curves.
 */
#include "charts/InductanceChart.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/AxisFit.h"
#include "charts/ChartFont.h"
#include "charts/ChartInteraction.h"
#include "charts/ChartRender.h"
#include "charts/CommaLocale.h"
#include "charts/CurveData.h"
#include "charts/LabelStepTicker.h"

namespace gentrans {
namespace {

// Reach of the marker to each side of its centre; the square drawn is 2 * 2 + 1 = 5 wide.
constexpr int LadrPointerSize = 2;
constexpr double StoredLeftStep = 0.1;

}  // namespace

InductanceChart::InductanceChart(QWidget* parent) : QCustomPlot(parent) {
    setBackground(QBrush(Qt::white));
    setLocale(CommaLocale());
    legend->setVisible(true);
    useChartFonts(*this);

    title_ = new QCPTextElement(this, QStringLiteral("Inductance for d and q axes /relative values/"),
                                chartFont(LabelTextPixels));
    title_->setTextColor(Qt::black);
    // The new row pushes the axis rectangle down to row 1, which frees cell (0, 0) for the title.
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);

    bottomTicker_ = QSharedPointer<LabelStepTicker>::create();
    leftTicker_ = QSharedPointer<LabelStepTicker>::create();
    leftTicker_->setDesiredStep(StoredLeftStep);
    xAxis->setTicker(bottomTicker_);
    yAxis->setTicker(leftTicker_);
    yAxis->setRange(0.0, 3.0);
    xAxis->setLabel(QStringLiteral("stator current of the axis Id, Iq [rel.]"));
    yAxis->setLabel(QStringLiteral("inductance Ladr, Laqr [rel.]"));

    QCPGraph* ladr = addGraph();
    ladr->setName(QStringLiteral("Ladr"));
    ladr->setPen(QPen(QColor(255, 0, 0)));
    ladr->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssSquare, QColor(255, 0, 0), QColor(255, 0, 0), 2 * LadrPointerSize + 1));
    QCPGraph* laqr = addGraph();
    laqr->setName(QStringLiteral("Laqr"));
    laqr->setPen(QPen(QColor(0, 128, 0)));
    series_[0].graph = ladr;
    series_[1].graph = laqr;
    // The callback holds a copy of the left range taken here, 0 to 3, so setRange must come first
    // and later zooming does not alter what is restored.
    new ChartInteraction(*this, QStringLiteral("I"), QString(), [this, left = yAxis->range()] {
        yAxis->setRange(left);
        changed();
    });
}

InductanceChart::Series& InductanceChart::seriesAt(int s) {
    if (s < 0 || s >= SeriesCount) {
        throw std::out_of_range("chart series index out of range: " + std::to_string(s));
    }
    return series_[static_cast<std::size_t>(s)];
}

// Shares the other overload's index check; that overload changes nothing, and the return type puts
// the const back.
const InductanceChart::Series& InductanceChart::seriesAt(int s) const {
    return const_cast<InductanceChart*>(this)->seriesAt(s);
}

QString InductanceChart::seriesTitle(int s) const { return seriesAt(s).graph->name(); }

QString InductanceChart::titleText() const { return title_->text(); }

const SeriesPoints& InductanceChart::seriesPoints(int s) const { return seriesAt(s).points; }

QCPGraph* InductanceChart::seriesGraph(int s) const { return seriesAt(s).graph; }

void InductanceChart::ClearSeries(int s) {
    Series& series = seriesAt(s);
    series.points.clear();
    series.graph->data()->clear();
    // Bounds only ever widen through include, so they must be reset here or the axis would go on
    // fitting points that are gone.
    series.keys = DataBounds();
    changed();
}

void InductanceChart::ClearAllSeries() {
    for (int s = 0; s < SeriesCount; ++s) {
        ClearSeries(s);
    }
}

void InductanceChart::addPoint(int s, double x, double y) {
    Series& series = seriesAt(s);
    series.points.addPoint(x, y);
    if (std::isfinite(x)) {
        series.keys.include(x);
        QCPGraphDataContainer& line = *series.graph->data();
        // Appending is enough while x is not below the last key. After keys 1, 2, 3 another 3 is
        // appended, but 2.5 goes through redraw, which copies the whole list. The isEmpty test
        // must come first, as there is no last key to read in an empty container.
        if (line.isEmpty() || x >= (line.constEnd() - 1)->key) {
            line.add(QCPGraphData(x, std::isfinite(y) ? y : std::numeric_limits<double>::quiet_NaN()));
        } else {
            redraw(series);
        }
    }
    changed();
}

// A point that lands among the others: hand the graph the whole list again, in list order.
void InductanceChart::redraw(Series& series) {
    std::vector<double> xs(series.points.size());
    std::vector<double> ys(series.points.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = series.points.x(i);
        ys[i] = series.points.y(i);
    }
    // fromPoints treats non-finite values as addPoint does, so both paths leave the same kind of
    // points in the graph. The bounds it computes are not needed, since addPoint has already
    // widened series.keys.
    CurveData::fromPoints(xs, ys).applyTo(*series.graph);
}

void InductanceChart::setLabelSteps(double bottom, double left) {
    bottomTicker_->setDesiredStep(bottom);
    leftTicker_->setDesiredStep(left);
    replot(rpQueuedReplot);
}

double InductanceChart::bottomLabelStep() const { return bottomTicker_->desiredStep(); }

double InductanceChart::leftLabelStep() const { return leftTicker_->desiredStep(); }

void InductanceChart::changed() {
    DataBounds keys;
    for (const Series& series : series_) {
        // An empty series has bounds of +infinity and -infinity, which leave the total as it is.
        // Bounds of 0 to 0.5 and 0 to 2 join to 0 to 2.
        keys.include(series.keys);
    }
    fitAxis(*xAxis, keys);
    replot(rpQueuedReplot);
}

void InductanceChart::renderTo(QPainter& painter, int width, int height) { renderChart(*this, painter, width, height); }

void FillInductanceChart(InductanceChart& chart, const InductanceCurves& curves) {
    chart.ClearAllSeries();
    chart.setLabelSteps(0.1, 0.25);
    // x sets the count for both loops, so ladr and laqr must each hold at least as many values.
    // Ascending x lets every call to addPoint append.
    for (std::size_t i = 0; i < curves.x.size(); ++i) {
        chart.addPoint(0, curves.x[i], curves.ladr[i]);
    }
    for (std::size_t i = 0; i < curves.x.size(); ++i) {
        chart.addPoint(1, curves.x[i], curves.laqr[i]);
    }
}

}  // namespace gentrans
