/*
 * Compares the runs of the last command with curves read from a CSV file and lists the deviations.
 * loadFile replaces the reference and hands its curves to the chart, compareWith fills the table
 * from that reference and the given runs, and markStale flags the result as outdated. The text in
 * comparedRuns_ doubles as state: while it is empty no comparison stands, and showRunLabel derives
 * the label from it together with stale_ and reference_, so it has to be called after they change.
 */
#include "ui/ComparisonPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "charts/ResultChart.h"
#include "core/Error.h"
#include "model/ResultLayout.h"
#include "ui/KeptRuns.h"
#include "ui/ShownNumber.h"

namespace gentrans {

namespace {

// The order is that of the header labels set in the constructor; TableColumns comes last and so
// equals their number, 6.
enum TableColumn { RunColumn, VariableColumn, PointsColumn, RmseColumn, LargestColumn, LargestAtColumn, TableColumns };

const QString MeasuredCaption = QStringLiteral("measured");

}  // namespace

QString ComparedRunName(const QString& caption) { return caption.isEmpty() ? QStringLiteral("run") : caption; }

ComparisonPanel::ComparisonPanel(ResultChart& chart, QWidget* parent)
    : QGroupBox(QStringLiteral("Comparison with reference curves"), parent),
      chart_(chart),
      load_(new QPushButton(QStringLiteral("Load reference CSV ..."), this)),
      remove_(new QPushButton(QStringLiteral("Remove reference curves"), this)),
      source_(new QLabel(this)),
      runs_(new QLabel(this)),
      table_(new QTableWidget(0, TableColumns, this)) {
    setObjectName(QStringLiteral("ComparisonPanel"));
    load_->setObjectName(QStringLiteral("ComparisonLoad"));
    runs_->setObjectName(QStringLiteral("ComparisonRuns"));
    runs_->setWordWrap(true);
    source_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_->setHorizontalHeaderLabels({QStringLiteral("run"), QStringLiteral("variable"), QStringLiteral("points"),
                                       QStringLiteral("RMSE"), QStringLiteral("largest deviation"),
                                       QStringLiteral("at t [s]")});
    table_->horizontalHeaderItem(RmseColumn)
        ->setToolTip(QStringLiteral("root mean square of run minus reference over the common time span, in the "
                                    "variable's unit"));
    table_->horizontalHeaderItem(LargestColumn)->setToolTip(QStringLiteral("largest |run minus reference|"));
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load_);
    buttons->addWidget(remove_);
    buttons->addWidget(source_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(runs_);
    layout->addWidget(table_);
    connect(remove_, &QPushButton::clicked, this, [this] { removeCurves(); });
}

void ComparisonPanel::removeCurves() {
    chart_.clearReferenceCurves();
    reference_.reset();
    source_->clear();
    table_->setRowCount(0);
    // Emptying this text is what tells showRunLabel and markStale that no comparison stands.
    comparedRuns_.clear();
    stale_ = false;
    showRunLabel();
}

void ComparisonPanel::loadFile(const QString& path) {
    // Read before anything is cleared, so a file that cannot be read leaves the former curves and
    // table in place.
    ReferenceCurves curves = ReadReferenceCsv(path.toStdString());
    removeCurves();
    for (std::size_t j = 0; j < curves.columns.size(); ++j)
        chart_.setReferenceCurve(curves.columns[j], curves.time, curves.values[j], MeasuredCaption);
    // Moved only after the loop, which still reads the curves.
    reference_ = std::move(curves);
    source_->setText(path);
    source_->setToolTip(path);
}

void ComparisonPanel::compareWith(const KeptRuns& runs) {
    // The old rows go first, so without a reference or runs the table ends empty instead of
    // showing an earlier comparison.
    table_->setRowCount(0);
    stale_ = false;
    comparedRuns_.clear();
    if (!reference_ || runs.empty()) {
        showRunLabel();
        return;
    }
    QStringList names;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const QString run = ComparedRunName(runs.caption(k));
        names << run;
        std::vector<Deviation> deviations;
        try {
            deviations = CompareWithReference(runs.results(k).table(), *reference_);
        } catch (const Error& e) {
            // Spans that do not meet: the reason in the table instead of numbers.
            const int r = table_->rowCount();
            table_->insertRow(r);
            table_->setItem(r, RunColumn, new QTableWidgetItem(run));
            table_->setItem(r, VariableColumn, new QTableWidgetItem(QString::fromStdString(e.message())));
            // A run that cannot be compared takes this one row, and the remaining runs are still
            // compared.
            continue;
        }
        for (const Deviation& d : deviations) {
            const int r = table_->rowCount();
            table_->insertRow(r);
            table_->setItem(r, RunColumn, new QTableWidgetItem(run));
            table_->setItem(
                r, VariableColumn,
                new QTableWidgetItem(QString::fromUtf8(ResultColumnNames[static_cast<std::size_t>(d.column)].data())));
            table_->setItem(r, PointsColumn, new QTableWidgetItem(QString::number(d.points)));
            // No common points means no numbers: the reason goes into the RMSE cell and the two
            // cells after it stay empty.
            if (d.points == 0) {
                table_->setItem(r, RmseColumn, new QTableWidgetItem(QStringLiteral("no common time span")));
                continue;
            }
            table_->setItem(r, RmseColumn, new QTableWidgetItem(ShownNumber(d.rmse)));
            table_->setItem(r, LargestColumn, new QTableWidgetItem(ShownNumber(d.largest)));
            table_->setItem(r, LargestAtColumn, new QTableWidgetItem(ShownNumber(d.largestAt)));
        }
    }
    // The names are inserted last, so a percent sign in a caption is not taken for a place marker.
    // Two runs captioned "−25 %" and "0 %" end the text with "the 2 runs of the last Calculate:
    // −25 %; 0 %".
    comparedRuns_ = runs.size() > 1 ? QStringLiteral("Compared with the %1 runs of the last Calculate: %2")
                                          .arg(runs.size())
                                          .arg(names.join(QStringLiteral("; ")))
                                    : QStringLiteral("Compared with the run of the last Calculate");
    table_->resizeColumnsToContents();
    showRunLabel();
}

void ComparisonPanel::markStale() {
    // Where nothing was compared nothing can be outdated, and a second change needs no new label.
    if (comparedRuns_.isEmpty() || stale_) return;
    stale_ = true;
    showRunLabel();
}

void ComparisonPanel::showRunLabel() {
    if (comparedRuns_.isEmpty()) {
        runs_->setText(reference_ ? QStringLiteral("Calculate to compare the runs with the reference curves.")
                                  : QString());
        // An earlier stale comparison may have left the label red, so the colour is reset here
        // too.
        runs_->setStyleSheet(QString());
        return;
    }
    runs_->setText(stale_ ? comparedRuns_ + QStringLiteral(" \u2013 stale: the parameters changed since; "
                                                           "Calculate again to compare")
                          : comparedRuns_);
    // Dark red: a table that no longer describes the parameters shown must not pass unnoticed.
    runs_->setStyleSheet(stale_ ? QStringLiteral("color: #a00000;") : QString());
}

}  // namespace gentrans
