#pragma once

#include <QWidget>

#include "analysis/SmallSignal.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace gentrans {

// Page "Modes": the eigenvalues of the model linearised at the operating point as a table and
// in the complex plane (the electromechanical mode in red).
class ModesPage : public QWidget {
    Q_OBJECT
public:
    explicit ModesPage(QWidget* parent = nullptr);

    void showModes(const SmallSignalModel& linear);
    // The place of the comparison panel below the modes.
    void addPanel(QWidget* panel);

    QPushButton* calculateButton() const { return calculate_; }
    QTableWidget* modeTable() const { return table_; }
    QCustomPlot* plane() const { return plane_; }
    QLabel* jacobianLabel() const { return jacobian_; }

private:
    QPushButton* calculate_;
    QLabel* jacobian_;
    QTableWidget* table_;
    QCustomPlot* plane_;
    QVBoxLayout* layout_;
};

}  // namespace gentrans
