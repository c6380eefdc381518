#include "ui/TestBenchWidgets.h"

#include <qcustomplot.h>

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
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    plot->setToolTip(QStringLiteral("Wheel: zoom; drag: move; double click: all curves"));
    QObject::connect(plot, &QCustomPlot::mouseDoubleClick, plot, [plot] { FitBenchPlot(*plot); });
    AddPlotMenu(*plot, context.dialogs, context.runHandler);
    return plot;
}

QCPGraph* AddBenchGraph(QCustomPlot& plot, const QString& name, const QColor& colour, const QVector<double>& x,
                        const QVector<double>& y, bool points) {
    QCPGraph* graph = plot.addGraph();
    graph->setName(name);
    plot.legend->setVisible(true);
    graph->setPen(QPen(colour, 1.5));
    if (points) {
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, 6));
    }
    graph->setData(x, y);
    return graph;
}

void MakeLogarithmic(QCPAxis& axis) {
    axis.setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    axis.setTicker(ticker);
    axis.setNumberFormat(QStringLiteral("gb"));
    axis.setNumberPrecision(0);
}

void FitBenchPlot(QCustomPlot& plot) {
    plot.rescaleAxes();
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        if (axis->scaleType() == QCPAxis::stLinear) axis->scaleRange(1.05);
    }
    plot.replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace gentrans
