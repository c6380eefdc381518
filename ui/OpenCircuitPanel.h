#pragma once

#include <vector>

#include <QWidget>

#include "analysis/OpenCircuitCharacteristic.h"
#include "ui/TestBenchPage.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

namespace gentrans {

// The open-circuit characteristic U(If) of the window's table with S(1.0) and S(1.2), and Lad
// fitted to measured points typed into a small table or read from a CSV file (as
// gentrans-cli --open-circuit --occ-points does), drawn against the points.
class OpenCircuitPanel : public QWidget {
    Q_OBJECT
public:
    OpenCircuitPanel(const TestBenchContext& context, QWidget* parent = nullptr);

    // The points of the table's filled rows; throws AnalysisError naming the point for a field
    // that is not a number.
    std::vector<OpenCircuitPoint> measuredPoints() const;
    void setMeasuredPoints(const std::vector<OpenCircuitPoint>& points);

    QPushButton* calculateButton() const { return calculate_; }
    QPushButton* readButton() const { return read_; }
    QPushButton* fitButton() const { return fit_; }
    QTableWidget* pointTable() const { return points_; }
    QLabel* resultLabel() const { return result_; }
    QCustomPlot* plot() const { return plot_; }

private:
    void showCharacteristic();
    void fitPoints();

    TestBenchContext context_;
    QPushButton* calculate_;
    QPushButton* read_;
    QPushButton* fit_;
    QTableWidget* points_;
    QLabel* result_;
    QCustomPlot* plot_;
};

}  // namespace gentrans
