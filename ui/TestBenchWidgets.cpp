/*
 * Builds read-only result tables and interactive plots and fits the plots' axes to their curves.
 * MakeBenchTable and MakeBenchPlot return widgets owned by the given parent, still without rows or
 * curves. AddBenchGraph then fills a plot and turns its legend on. FitBenchPlot and
 * ShowFirstSeconds work from the data in the graphs, so they have to be called after the curves
 * are added. A double click on a plot returns from any zoomed view to the full fit.
 */
#include "ui/TestBenchWidgets.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include <QHeaderView>
#include <QTableWidget>

#include "charts/CommaLocale.h"
#include "ui/AnalysisExportMenu.h"
#include "ui/TestBenchPage.h"

namespace gentrans {

QTableWidget* MakeBenchTable(QWidget* parent, const QString& name,
                             const std::vector<std::pair<QString, QString>>& headings,
                             const TestBenchContext& context) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(name);
    for (int c = 0; c < table->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(headings[static_cast<std::size_t>(c)].first);
        item->setToolTip(headings[static_cast<std::size_t>(c)].second);
        table->setHorizontalHeaderItem(c, item);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    AddTableMenu(*table, context.dialogs, context.runHandler);
    return table;
}

QCustomPlot* MakeBenchPlot(QWidget* parent, const QString& name, const QString& xTitle, const QString& yTitle,
                           const TestBenchContext& context) {
    auto* plot = new QCustomPlot(parent);
    plot->setObjectName(name);
    plot->setLocale(CommaLocale());
    plot->xAxis->setLabel(xTitle);
    plot->yAxis->setLabel(yTitle);
    plot->setMinimumSize(200, 120);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Shown with the first curve: an empty legend box reads as a missing curve.
    plot->legend->setVisible(false);
    // Element 0 of the inset layout is the legend, which QCustomPlot places there itself.
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    plot->setToolTip(QStringLiteral("Wheel: zoom; drag: move; double click: all curves"));
    // The plot is sender and context at once, so the connection and the pointer in the closure end
    // together with it.
    QObject::connect(plot, &QCustomPlot::mouseDoubleClick, plot, [plot] { FitBenchPlot(*plot); });
    AddPlotMenu(*plot, context.dialogs, context.runHandler);
    return plot;
}

QCPGraph* AddBenchGraph(QCustomPlot& plot, const QString& name, const QColor& colour, const QVector<double>& x,
                        const QVector<double>& y, bool points, double penWidth) {
    QCPGraph* graph = plot.addGraph();
    graph->setName(name);
    plot.legend->setVisible(true);
    graph->setPen(QPen(colour, penWidth));
    // Without a line the circles are drawn in a pen of their own made from the colour, so penWidth
    // no longer shows.
    if (points) {
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, 6));
    }
    graph->setData(x, y);
    return graph;
}

namespace {

// Decades as plain numbers in one style ("0,01 0,1 1 10 100 1000"): the general format of the
// axis would switch to exponents from 10 on.
class PlainLogTicker : public QCPAxisTickerLog {
protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar, int) override {
        // The decimals follow from the decade: 0.01 has the logarithm -2 and gets two, 100 has 2
        // and gets none. The 1e-9 catches a logarithm that comes out just below a whole number;
        // -3.0000000000000004 would otherwise round down to -4 and add a digit.
        return locale.toString(tick, 'f', std::max(0, -static_cast<int>(std::floor(std::log10(tick) + 1e-9))));
    }
};

}  // namespace

void MakeLogarithmic(QCPAxis& axis) {
    // Both calls are needed: the scale type changes only how values are placed, and the ticks stay
    // evenly spaced until the ticker is replaced too.
    axis.setScaleType(QCPAxis::stLogarithmic);
    axis.setTicker(QSharedPointer<PlainLogTicker>::create());
}

void FitBenchPlot(QCustomPlot& plot) {
    plot.rescaleAxes();
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        // Widens the range around its centre, so 0 to 10 becomes -0.25 to 10.25. A logarithmic
        // axis keeps the range rescaleAxes gave it.
        if (axis->scaleType() == QCPAxis::stLinear) axis->scaleRange(1.05);
    }
    // A queued redraw waits for the event loop and merges with others already waiting, so
    // ShowFirstSeconds, which asks twice, still draws once.
    plot.replot(QCustomPlot::rpQueuedReplot);
}

void ShowFirstSeconds(QCustomPlot& plot, double seconds) {
    FitBenchPlot(plot);
    const QCPRange all = plot.xAxis->range();
    // The upper end is capped, so curves shorter than the wanted time keep their whole range.
    const QCPRange first(all.lower, std::min(all.upper, all.lower + seconds));
    plot.xAxis->setRange(first);
    bool found = false;
    QCPRange values;
    for (int g = 0; g < plot.graphCount(); ++g) {
        bool inGraph = false;
        const QCPRange range = plot.graph(g)->getValueRange(inGraph, QCP::sdBoth, first);
        if (!inGraph) continue;
        // The first range found is taken as it is; merging it with the empty default of 0 to 0
        // would pull zero in. Ranges 2 to 5 and 3 to 8 give 2 to 8, not 0 to 8. Graphs without
        // points in this stretch were skipped above.
        values = found ? QCPRange(std::min(values.lower, range.lower), std::max(values.upper, range.upper)) : range;
        found = true;
    }
    // If no graph has points here, the value axis stays as FitBenchPlot left it.
    if (found) {
        plot.yAxis->setRange(values);
        plot.yAxis->scaleRange(1.05);
    }
    plot.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace gentrans
