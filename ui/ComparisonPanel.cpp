#include "ui/ComparisonPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ShownNumber.h"

#include "ui/chart/ResultChart.h"
#include "model/ResultLayout.h"

namespace gentrans {

ComparisonPanel::ComparisonPanel(ResultChart& chart, QWidget* parent)
    : QGroupBox(QStringLiteral("Comparison with reference curves"), parent),
      chart_(chart),
      load_(new QPushButton(QStringLiteral("Load reference CSV ..."), this)),
      remove_(new QPushButton(QStringLiteral("Remove reference curves"), this)),
      source_(new QLabel(this)),
      table_(new QTableWidget(0, 5, this))
{
    setObjectName(QStringLiteral("ComparisonPanel"));
    load_->setObjectName(QStringLiteral("ComparisonLoad"));
    table_->setHorizontalHeaderLabels({QStringLiteral("variable"), QStringLiteral("points"), QStringLiteral("RMSE"),
                                       QStringLiteral("largest deviation"), QStringLiteral("at t [s]")});
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load_);
    buttons->addWidget(remove_);
    buttons->addWidget(source_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    connect(remove_, &QPushButton::clicked, this, [this] { removeCurves(); });
}

void ComparisonPanel::removeCurves()
{
    for (const QPointer<QCPGraph>& graph : graphs_)
        if (graph) chart_.removeGraph(graph);
    graphs_.clear();
    reference_.reset();
    source_->clear();
    table_->setRowCount(0);
    chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ComparisonPanel::loadFile(const QString& path)
{
    ReferenceCurves curves = ReadReferenceCsv(path.toStdString());
    removeCurves();
    const QVector<double> time(curves.time.begin(), curves.time.end());
    for (std::size_t j = 0; j < curves.columns.size(); ++j) {
        QCPGraph* graph = chart_.addGraph();
        graph->removeFromLegend();
        graph->setName(QStringLiteral("reference ") + QString::fromUtf8(ResultColumnNames[static_cast<std::size_t>(curves.columns[j])].data()));
        graph->setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
        graph->setData(time, QVector<double>(curves.values[j].begin(), curves.values[j].end()), true);
        graphs_.push_back(graph);
    }
    reference_ = std::move(curves);
    source_->setText(path);
    chart_.replot(QCustomPlot::rpQueuedReplot);
}

void ComparisonPanel::compareWith(const ResultTable& results)
{
    table_->setRowCount(0);
    if (!reference_ || results.empty()) return;
    std::vector<Deviation> deviations;
    try {
        deviations = CompareWithReference(results, *reference_);
    } catch (const Error& e) {
        // Spans that do not meet: the reason in the table instead of numbers.
        table_->setRowCount(1);
        table_->setItem(0, 0, new QTableWidgetItem(QString::fromStdString(e.message())));
        return;
    }
    table_->setRowCount(static_cast<int>(deviations.size()));
    for (int r = 0; r < static_cast<int>(deviations.size()); ++r) {
        const Deviation& d = deviations[static_cast<std::size_t>(r)];
        table_->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(ResultColumnNames[static_cast<std::size_t>(d.column)].data())));
        table_->setItem(r, 1, new QTableWidgetItem(QString::number(d.points)));
        if (d.points == 0) {
            table_->setItem(r, 2, new QTableWidgetItem(QStringLiteral("no common time span")));
            continue;
        }
        table_->setItem(r, 2, new QTableWidgetItem(ShownNumber(d.rmse)));
        table_->setItem(r, 3, new QTableWidgetItem(ShownNumber(d.largest)));
        table_->setItem(r, 4, new QTableWidgetItem(ShownNumber(d.largestAt)));
    }
}

}  // namespace gentrans
