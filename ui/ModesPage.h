#pragma once

#include <array>

#include <QWidget>

#include "analysis/SmallSignal.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace gentrans {

// Page "Modes": the eigenvalues of the model linearised at the operating point as a table and
// in the complex plane (the electromechanical pair in red), and the participation factors of
// the mode selected in the table as bars. The plane zooms with the wheel, pans by dragging and
// fits all modes on a double click; it opens on the slow modes and the electromechanical pair,
// which the fast stator pair (near ±314 1/s at 50 Hz) would otherwise squeeze into a dot.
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
    QCustomPlot* participationPlot() const { return participation_; }
    QLabel* jacobianLabel() const { return jacobian_; }
    // Zooms the plane out to every mode.
    void fitAllModes();
    // The view the plane opens with.
    void showSlowModes();

private:
    void showParticipation(int mode);

    QPushButton* calculate_;
    QLabel* jacobian_;
    QTableWidget* table_;
    QCustomPlot* plane_;
    QCustomPlot* participation_;
    QVBoxLayout* layout_;
    SmallSignalModel shown_;
};

// The view of the complex plane that shows the slow modes and the electromechanical pair: the
// eigenvalues no farther from the origin than ten times the electromechanical one (or, without
// it, than the median mode), a tenth of the real span beyond them and 1.6 times the largest
// imaginary part, symmetric about the real axis; the origin always in view. Returns
// {lowerReal, upperReal, lowerImag, upperImag}.
std::array<double, 4> SlowModesView(const SmallSignalModel& linear);

}  // namespace gentrans
