#pragma once

#include <QWidget>

#include "analysis/OperatingPoint.h"
#include "analysis/StandardParameters.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace gentrans {

// Page "Machine": the standard parameters, exact and classical side by side, the operating
// point, and the check box "Start from the operating point". Shows what it is given.
class MachinePage : public QWidget {
    Q_OBJECT
public:
    explicit MachinePage(QWidget* parent = nullptr);

    void showStandardParameters(const MachineStandardParameters& parameters);
    void showOperatingPoint(const QString& report);

    bool startFromOperatingPoint() const;
    QPushButton* calculateButton() const { return calculate_; }
    QTableWidget* parameterTable() const { return table_; }
    QPlainTextEdit* operatingPointText() const { return report_; }
    QCheckBox* startCheckBox() const { return start_; }

private:
    QPushButton* calculate_;
    QTableWidget* table_;
    QPlainTextEdit* report_;
    QCheckBox* start_;
};

}  // namespace gentrans
