#pragma once

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <optional>

#include "analysis/Comparison.h"

class QCPGraph;
class QLabel;
class QPushButton;
class QTableWidget;

namespace gentrans {

class ResultChart;

// Reference curves from a CSV (a measurement or another run) drawn on the result chart in
// grey, and their deviation from the current results in a small table.
class ComparisonPanel : public QGroupBox {
    Q_OBJECT
public:
    ComparisonPanel(ResultChart& chart, QWidget* parent = nullptr);

    // Reads the file and draws its curves; throws ReferenceFileError (nothing changes then).
    void loadFile(const QString& path);
    void removeCurves();
    // The table against these results (empty results: the table is emptied).
    void compareWith(const ResultTable& results);

    QPushButton* loadButton() const { return load_; }
    QPushButton* removeButton() const { return remove_; }
    QTableWidget* deviationTable() const { return table_; }
    int referenceGraphCount() const { return static_cast<int>(graphs_.size()); }

private:
    ResultChart& chart_;
    QPushButton* load_;
    QPushButton* remove_;
    QLabel* source_;
    QTableWidget* table_;
    std::optional<ReferenceCurves> reference_;
    QList<QPointer<QCPGraph>> graphs_;
};

}  // namespace gentrans
