#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "analysis/Identification.h"
#include "ui/TestBenchPage.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace gentrans {

class BackgroundWork;

// The fit of 2 to 6 table parameters to a recorded CSV, as gentrans-cli --fit does, off the GUI
// thread: the values with their 95 % half-widths, the RMSE before and after, the correlations
// (those above 0.95 marked and warned of). The table changes only when "Write into the table"
// is pressed, as one undoable step.
class FitPanel : public QWidget {
    Q_OBJECT
public:
    // The scenario of the recording, in the order of the box.
    enum Scenario { EventsFromModelStart, EventsFromOperatingPoint, ShortCircuitTest };

    FitPanel(const TestBenchContext& context, QWidget* parent = nullptr);

    void showResult(const IdentificationResult& result);
    void writeIntoTable();
    bool busy() const;
    // Ends a running fit early: the result shown before and the table stay as they were.
    void cancel();
    // The chosen columns in the list's order; throws AnalysisError unless 2 to 6 are chosen.
    std::vector<FittedParameter> chosenParameters() const;
    QString recordingPath() const { return recordingPath_; }

    QListWidget* parameterList() const { return parameters_; }
    QPushButton* recordingButton() const { return choose_; }
    QPlainTextEdit* eventText() const { return events_; }
    QComboBox* scenarioBox() const { return scenario_; }
    QPushButton* fitButton() const { return run_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* writeButton() const { return write_; }
    QTableWidget* resultTable() const { return results_; }
    QTableWidget* correlationTable() const { return correlations_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* warningLabel() const { return warnings_; }

private:
    void run();

    TestBenchContext context_;
    BackgroundWork* work_;
    QListWidget* parameters_;
    QPushButton* choose_;
    QLabel* recording_;
    QPlainTextEdit* events_;
    QComboBox* scenario_;
    QPushButton* run_;
    QPushButton* cancel_;
    QPushButton* write_;
    QTableWidget* results_;
    QTableWidget* correlations_;
    QLabel* summary_;
    QLabel* warnings_;
    QString recordingPath_;
    std::vector<IdentifiedParameter> fitted_;
};

}  // namespace gentrans
