#pragma once

#include <QWidget>

#include "analysis/ShortCircuitTest.h"
#include "ui/TestBenchPage.h"

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

namespace gentrans {

class BackgroundWork;

// The sudden three-phase short circuit from no load, run for the window's table and settings
// off the GUI thread: the phase currents, the ac envelope and the dc component with their fits,
// and X'd, X''d, T'd, T''d, Ta from the test beside their exact values.
class ShortCircuitPanel : public QWidget {
    Q_OBJECT
public:
    ShortCircuitPanel(const TestBenchContext& context, QWidget* parent = nullptr);

    void showResult(const ShortCircuitTestResult& result);
    bool busy() const;
    // Ends a running test early; what the panel showed before stays.
    void cancel();

    QPushButton* runButton() const { return run_; }
    QPushButton* cancelButton() const { return cancel_; }
    QTableWidget* parameterTable() const { return table_; }
    QLabel* fitLabel() const { return fit_; }
    QCustomPlot* currentsPlot() const { return currents_; }
    QCustomPlot* envelopePlot() const { return envelopes_; }

private:
    void run();

    TestBenchContext context_;
    BackgroundWork* work_;
    QPushButton* run_;
    QPushButton* cancel_;
    QLabel* fit_;
    QTableWidget* table_;
    QCustomPlot* currents_;
    QCustomPlot* envelopes_;
};

// The deviation of the test's value from the exact one in percent; empty without an exact value.
QString DeviationText(double test, double exact);

}  // namespace gentrans
