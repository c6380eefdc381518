#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QTime>

#include "model/Calculate.h"
#include "model/ParameterTable.h"
#include "model/PrepareModel.h"
#include "model/SimulationState.h"
#include "ui/KeptRuns.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTimer;

namespace gentrans {

class BackgroundWork;
class ResultChart;
class StatusPanels;

// The window's controls a Calculate command reads and writes, by their layout names.
struct CalculationControls {
    QRadioButton* circuitType;    // RG1_0 "circuit RLC"
    QRadioButton* nonlinearType;  // RG1_2 "Nonlinear Syn Generator"
    QComboBox* operatingMode;     // ComboBox2
    QCheckBox* sameNonlinearity;  // Nonlin_dq_the_same
    QComboBox* step;              // skok
    QDoubleSpinBox* duration;     // duration
    QCheckBox* sweep;             // interval
    QSpinBox* sweepColumn;        // CSpinEdit1
    QSlider* sweepBand;           // TrackBar1
    QLineEdit* change;            // Edit1
    QGroupBox* resultBoxes;       // GroupBox1 with CB0 ... CB19
    QCheckBox* bothCurves;        // Both_curves
    ResultChart* chart;           // Chart1
    QPushButton* calculate;       // Calc
    QStatusBar* statusBar;        // StatusBar1: the progress and Cancel of a run under way
};

// The Calculate command on the window's side: reads the run settings from the controls, runs
// the model, plots what the result boxes ask for and keeps the status panels and Edit1 telling
// what happened. The results it keeps are those of the last command, for export.
class CalculationView {
public:
    CalculationView(const CalculationControls& controls, SimulationState& state, ParameterTable& table,
                    StatusPanels& status);

    PreparationOptions readPreparationOptions() const;
    RunSettings readRunSettings() const;

    // What shows a finished command on the GUI thread, from inside the window's failure
    // handling: it calls its argument, which shows the results and throws the command's failure.
    using Finish = std::function<void(const std::function<void()>&)>;

    // Starts the command on a thread of its own, on copies of the table and the state, and
    // returns at once; the status bar shows its progress and a Cancel button meanwhile. Once it
    // has ended, the table and state become those the command left (the table only where nobody
    // changed it meanwhile), the runs are drawn and refreshGrid shows the table. A failure comes
    // out of `finish` after the status panels say the run has ended. Does nothing while a
    // command runs.
    void calculate(std::function<void()> refreshGrid, Finish finish);
    bool running() const;
    // Ends the command under way soon; nothing it made is shown.
    void cancel();

    // A result box changed: its series shows the last run's column, or empties. Results of
    // another problem type than the one now selected are not drawn.
    void resultBoxChanged(int n);
    // The selected problem type changed: curves of the old one would be misleading.
    void problemTypeChanged();

    const KeptRuns& keptRuns() const { return keptRuns_; }

    // Other views' part in a command: the start it takes (the settings as read from the
    // controls, to adjust) and what follows once it has succeeded.
    void setHooks(std::function<void(RunSettings&)> adjustSettings,
                  std::function<void(const KeptRuns&)> commandFinished) {
        adjustSettings_ = std::move(adjustSettings);
        commandFinished_ = std::move(commandFinished);
    }

    // The scheme the scheme selector last chose; the next runs use it.
    void setScheme(IntegrationScheme scheme) { scheme_ = scheme; }
    IntegrationScheme scheme() const { return scheme_; }

    // What a command made, handed from its thread to the window.
    struct Outcome;

private:
    void createProgress();
    void showOutcome(Outcome& outcome, const std::function<void()>& refreshGrid);
    bool resultBoxChecked(int k) const;
    QCheckBox* resultBox(int k) const;

    CalculationControls ui_;
    SimulationState& state_;
    ParameterTable& table_;
    StatusPanels& status_;
    KeptRuns keptRuns_;
    std::optional<ProblemType> resultsProblemType_;
    IntegrationScheme scheme_ = IntegrationScheme::SixStage;
    std::function<void(RunSettings&)> adjustSettings_;
    std::function<void(const KeptRuns&)> commandFinished_;
    BackgroundWork* work_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    // The command under way: its steps made so far, of how many, since when.
    std::shared_ptr<std::atomic<std::int64_t>> stepsMade_;
    std::int64_t stepsInAll_ = 1;
    QTime start_;
};

// The sweep's change as a legend caption: "−25 %", "0 %", "+2,5 %" (a true minus sign).
QString ChangeCaption(double change);
// A sweep's run as a legend caption: the swept parameter's value in its cell, to six digits
// ("LD1 = 0,045"); the change where the column has no name or no number.
QString SweepCaption(const ParameterTable& table, int column, double change);

}  // namespace gentrans
