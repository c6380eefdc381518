#pragma once

#include <functional>

#include <QWidget>

#include "charts/DisturbanceMarks.h"
#include "model/CriticalClearingTime.h"
#include "model/ParameterTable.h"
#include "model/RunSettings.h"
#include "ui/DisturbanceEvents.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace gentrans {

class BackgroundWork;
class KeptRuns;
class ResultChart;

// Page "Disturbance": a fault (start, duration, residual voltage), a step of the torque and of
// the regulator's reference, a table of further `T:WHAT` events, the transformer option and the
// critical clearing time of the fault. What it holds are options of the runs, not parameters:
// they stay as set from run to run and are never saved with the table. With nothing ticked and
// no event typed, the runs are those of the built-in collapse.
class DisturbancePanel : public QWidget {
    Q_OBJECT
public:
    // The settings of a run as the window would make it now, its start resolved.
    using SettingsReader = std::function<RunSettings()>;
    // Runs a handler body; the window turns its failure into the message box.
    using HandlerRunner = std::function<void(const std::function<void()>&)>;

    DisturbancePanel(QTabWidget& pages, ResultChart& chart, const ParameterTable& table, SettingsReader readSettings,
                     HandlerRunner runHandler);

    DisturbanceChoice choice() const;
    // Before a run: the events (refused with the scenario's message, the bad row selected) and
    // the options; the marks of the last run go.
    void applyTo(RunSettings& settings);
    // The options alone (the transformer), for the analysis of the operating point and modes.
    void applyOptions(RunSettings& settings) const;
    // After a command: its fault intervals shaded and every run's first pole slip marked.
    void runFinished(const KeptRuns& runs);

    bool clearingTimeRunning() const;
    // Ends a running search early; the result shown before goes, the search's cancellation is said.
    void cancelClearingTime();
    const DisturbanceMarks& marks() const { return marks_; }

private:
    void eventEdited(int row);
    void showEventsInEffect();
    void startClearingTime();

    const ParameterTable& table_;
    SettingsReader readSettings_;
    HandlerRunner runHandler_;
    DisturbanceMarks marks_;
    EventList lastEvents_;
    double lastDuration_ = 0;
    double lastStep_ = 0;

    QGroupBox* fault_;
    QDoubleSpinBox* faultStart_;
    QDoubleSpinBox* faultDuration_;
    QDoubleSpinBox* residual_;
    QGroupBox* torque_;
    QDoubleSpinBox* torqueTime_;
    QDoubleSpinBox* torqueValue_;
    QGroupBox* reference_;
    QDoubleSpinBox* referenceTime_;
    QDoubleSpinBox* referenceValue_;
    QTableWidget* events_;
    QLabel* inEffect_;
    QLabel* poleSlip_;
    QCheckBox* transformer_;
    QDoubleSpinBox* longest_;
    QDoubleSpinBox* accuracy_;
    QDoubleSpinBox* horizon_;
    QPushButton* clearingTime_;
    QPushButton* clearingTimeCancel_;
    QLabel* clearingTimeResult_;
    // The search off the window's thread; cancelled and waited for when the panel goes.
    BackgroundWork* clearingTimeWork_;
};

}  // namespace gentrans
