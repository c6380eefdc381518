#pragma once

#include <QGroupBox>
#include <optional>

#include "analysis/Comparison.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace gentrans {

class KeptRuns;
class ResultChart;

// Reference curves from a CSV (a measurement or another run) drawn on the result chart, each on
// its variable's series while that series is shown, and their deviation from the runs of the
// last Calculate command in a small table, one row per run and variable. The table says which
// runs it compared and marks itself stale once the parameters change after them.
class ComparisonPanel : public QGroupBox {
    Q_OBJECT
public:
    ComparisonPanel(ResultChart& chart, QWidget* parent = nullptr);

    // Reads the file and hands its curves to the chart; throws ReferenceFileError (nothing
    // changes then).
    void loadFile(const QString& path);
    void removeCurves();
    // The table against these runs (none: the table is emptied); no longer stale.
    void compareWith(const KeptRuns& runs);
    // The parameters changed since the compared runs: the table says so until the next run.
    void markStale();
    bool stale() const { return stale_; }

    QPushButton* loadButton() const { return load_; }
    QPushButton* removeButton() const { return remove_; }
    QTableWidget* deviationTable() const { return table_; }
    QLabel* runLabel() const { return runs_; }
    // The variables the file holds.
    int referenceGraphCount() const { return reference_ ? static_cast<int>(reference_->columns.size()) : 0; }

private:
    void showRunLabel();

    ResultChart& chart_;
    QPushButton* load_;
    QPushButton* remove_;
    QLabel* source_;
    QLabel* runs_;
    QTableWidget* table_;
    std::optional<ReferenceCurves> reference_;
    QString comparedRuns_;
    bool stale_ = false;
};

// How a run of a command is named in the comparison: its sweep caption, or "run".
QString ComparedRunName(const QString& caption);

}  // namespace gentrans
