#include "ui/CalculationView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include "analysis/StepAdvice.h"

#include "charts/ResultChart.h"
#include "charts/ResultSeriesStyle.h"
#include "core/Error.h"
#include "model/RunWatch.h"
#include "ui/BackgroundWork.h"
#include "ui/ComboSelection.h"
#include "ui/FailurePlace.h"
#include "ui/ShownNumber.h"
#include "ui/StatusPanels.h"
#include "ui/TimeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

namespace gentrans {

namespace {

// Steps per second for the step selector's item: "dt = 0,5 ms", "dt = 0,2 ms", else 1 ms.
int StepsPerSecondForItem(int item) {
    switch (item) {
        case 1:
            return 2000;
        case 2:
            return 5000;
        default:
            return 1000;
    }
}

const QString WorkingText = QStringLiteral("   Calculations have been being performed currently ......");
const QString ElapsedPrefix = QStringLiteral("  Calculation Time (including chart drawing) = ");
const QString FailedPrefix = QStringLiteral("  Calculation failed after ");
const QString CancelledPrefix = QStringLiteral("  Calculation cancelled after ");
const QString CoarseStepText = QStringLiteral(" step too coarse");

}  // namespace

QString ChangeCaption(double change) {
    // Hundredths of a percent are the finest a band of whole percents can need.
    const double percent = std::round(change * 10000.0) / 100.0;
    QString number = QString::number(std::abs(percent), 'g', 10).replace(QLatin1Char('.'), QLatin1Char(','));
    if (percent < 0)
        number.prepend(QChar(0x2212));
    else if (percent > 0)
        number.prepend(QLatin1Char('+'));
    return number + QStringLiteral(" %");
}

QString SweepCaption(const ParameterTable& table, int column, double change) {
    const QString name = ColumnName(table, column);
    double value = 0.0;
    if (name.isEmpty() || !TryParseNumber(table.cell(column, 1), value)) return ChangeCaption(change);
    // Six digits: the cell's fifteen would carry the rounding of the change.
    return name + QStringLiteral(" = ") + ShownNumber(value);
}

// What a command made, handed from its thread to the window: the table and state it left, its
// runs in order with their captions, or its failure after the runs before it.
struct CalculationView::Outcome {
    struct Run {
        std::shared_ptr<const RunColumns> columns;
        std::optional<double> change;
        QString caption;
    };
    SimulationState state;
    ParameterTable table;
    ParameterTable tableBefore;
    RunSettings settings;
    QString advice;
    bool initialStateFormed = false;
    std::vector<Run> runs;
    std::exception_ptr failure;
};

namespace {

// Collects the runs on the command's thread; touches no widget.
class Collector : public RunObserver {
public:
    explicit Collector(CalculationView::Outcome& outcome) : outcome_(outcome) {}

    void initialStateFormed(ProblemType) override { outcome_.initialStateFormed = true; }

    void runFinished(const ResultTable& results, std::optional<double> change) override {
        const std::optional<int> column = outcome_.settings.sweepColumn;
        // The swept cell holds this run's value while the run is handed over.
        const QString caption = change && column ? SweepCaption(outcome_.table, *column, *change) : QString();
        outcome_.runs.push_back({std::make_shared<const RunColumns>(results), change, caption});
    }

private:
    CalculationView::Outcome& outcome_;
};

// The values are the user's; headers and the check row are rewritten by the commands and the
// window themselves.
bool SameValues(const ParameterTable& a, const ParameterTable& b) {
    for (int column = 0; column < GeneratorColumnCount; ++column)
        if (a.cell(column, 1) != b.cell(column, 1)) return false;
    return true;
}

std::int64_t RunCount(const RunSettings& settings) { return settings.sweepColumn && settings.sweepBand > 0 ? 3 : 1; }

}  // namespace

CalculationView::CalculationView(const CalculationControls& controls, SimulationState& state, ParameterTable& table,
                                 StatusPanels& status)
    : ui_(controls), state_(state), table_(table), status_(status) {
    createProgress();
    for (int k = 1; k < ResultColumnCount; ++k) ui_.chart->setSeriesShown(k, resultBoxChecked(k));
}

PreparationOptions CalculationView::readPreparationOptions() const {
    PreparationOptions options;
    if (ui_.circuitType->isChecked())
        options.problemType = ProblemType::RlcCircuit;
    else if (ui_.nonlinearType->isChecked())
        options.problemType = ProblemType::NonlinearGenerator;
    else
        options.problemType = ProblemType::LinearGenerator;
    options.separateWork = SelectedItem(*ui_.operatingMode) == 0;
    options.dqSameNonlinearity = ui_.sameNonlinearity->isChecked();
    return options;
}

RunSettings CalculationView::readRunSettings() const {
    const PreparationOptions preparation = readPreparationOptions();
    RunSettings settings;
    settings.problemType = preparation.problemType;
    settings.operatingMode = preparation.separateWork ? OperatingMode::Separate : OperatingMode::PowerSystem;
    settings.dqSameNonlinearity = preparation.dqSameNonlinearity;
    settings.scheme = scheme_;
    settings.stepsPerSecond = StepsPerSecondForItem(SelectedItem(*ui_.step));
    settings.duration = ui_.duration->value();
    if (ui_.sweep->isChecked()) settings.sweepColumn = ui_.sweepColumn->value();
    settings.sweepBand = ui_.sweepBand->value() * 0.01;
    return settings;
}

QCheckBox* CalculationView::resultBox(int k) const {
    return ui_.resultBoxes->findChild<QCheckBox*>(QStringLiteral("CB%1").arg(k));
}

bool CalculationView::resultBoxChecked(int k) const {
    const QCheckBox* box = resultBox(k);
    return box != nullptr && box->isChecked();
}

bool CalculationView::running() const { return work_->running(); }

void CalculationView::cancel() { work_->cancel(); }

void CalculationView::createProgress() {
    work_ = new BackgroundWork(ui_.statusBar);
    progress_ = new QProgressBar(ui_.statusBar);
    progress_->setObjectName(QStringLiteral("CalculationProgress"));
    progress_->setMaximumWidth(160);
    progress_->setRange(0, 1000);
    cancel_ = work_->makeCancelButton(ui_.statusBar, QStringLiteral("CalculationCancel"));
    // Sized for its caption while hidden too.
    cancel_->setMinimumSize(cancel_->sizeHint());
    cancel_->resize(cancel_->sizeHint());
    ui_.statusBar->addPermanentWidget(progress_);
    ui_.statusBar->addPermanentWidget(cancel_);
    progress_->hide();
    cancel_->hide();
    progressTimer_ = new QTimer(ui_.statusBar);
    progressTimer_->setInterval(100);
    QObject::connect(progressTimer_, &QTimer::timeout, progress_, [this] {
        if (!stepsMade_) return;
        const double done = static_cast<double>(stepsMade_->load()) / static_cast<double>(stepsInAll_);
        progress_->setValue(static_cast<int>(1000.0 * std::clamp(done, 0.0, 1.0)));
    });
    QObject::connect(work_, &BackgroundWork::cancelledDone, ui_.statusBar,
                     [this] { status_.setText(1, CancelledPrefix + ElapsedTimeText(start_, QTime::currentTime())); });
    QObject::connect(work_, &BackgroundWork::runningChanged, ui_.statusBar, [this](bool running) {
        ui_.calculate->setEnabled(!running);
        progress_->setVisible(running);
        cancel_->setVisible(running);
        if (running) {
            progress_->setValue(0);
            progressTimer_->start();
        } else {
            progressTimer_->stop();
        }
    });
}

void CalculationView::calculate(std::function<void()> refreshGrid, Finish finish) {
    if (work_->running()) return;
    const QTime start = QTime::currentTime();
    auto outcome = std::make_shared<Outcome>();
    outcome->settings = readRunSettings();
    if (adjustSettings_) adjustSettings_(outcome->settings);
    outcome->table = table_;
    outcome->tableBefore = table_;
    outcome->state = state_;
    status_.setText(3, QStringLiteral("  Start Time : ") + LongTimeText(start));
    status_.setText(1, WorkingText);
    status_.setText(0, QString());

    auto stepsMade = std::make_shared<std::atomic<std::int64_t>>(0);
    stepsMade_ = stepsMade;
    stepsInAll_ = std::max<std::int64_t>(1, std::int64_t{StepCount(outcome->settings)} * RunCount(outcome->settings));
    start_ = start;

    work_->start(
        [outcome, stepsMade](const std::atomic<bool>& cancelled) {
            Outcome& made = *outcome;
            // Judged before the run on the table as it will be run; the run itself is not touched.
            if (!made.settings.dataSet) {
                const StepAdvice judged = AdviseStep(made.table, made.settings);
                if (!judged.resolved)
                    made.advice =
                        QString::fromStdString(StepWarningText(judged, "")).remove(QStringLiteral("warning: "));
            }
            try {
                Collector collector(made);
                Calculate(made.state, made.table, made.settings, collector, {&cancelled, stepsMade.get()});
            } catch (const Cancelled&) {
                throw;
            } catch (...) {
                // Shown with what was made before it, as a run in the window's own thread would.
                made.failure = std::current_exception();
            }
            return BackgroundWork::Delivery();
        },
        [this, outcome, start, refreshGrid = std::move(refreshGrid),
         finish = std::move(finish)](const std::function<void()>& deliver) {
            finish([&] {
                try {
                    deliver();
                    showOutcome(*outcome, refreshGrid);
                } catch (...) {
                    // The panel must not go on claiming a calculation is running.
                    status_.setText(1, FailedPrefix + ElapsedTimeText(start, QTime::currentTime()));
                    throw;
                }
                status_.setText(1, ElapsedPrefix + ElapsedTimeText(start, QTime::currentTime()));
                // The whole advice stands above the chart and in the tooltip; the panel is narrow.
                status_.setText(0, outcome->advice.isEmpty() ? QString() : CoarseStepText, outcome->advice);
            });
        });
}

void CalculationView::showOutcome(Outcome& outcome, const std::function<void()>& refreshGrid) {
    const RunSettings& settings = outcome.settings;
    // Values typed or loaded while the command ran are the user's and stay; the command's own
    // changes to the table (headers, column count, check row) are then left out.
    if (SameValues(table_, outcome.tableBefore)) table_ = std::move(outcome.table);
    state_ = std::move(outcome.state);
    keptRuns_.clear();

    const bool bothCurves = ui_.bothCurves->isChecked();
    ResultChart& chart = *ui_.chart;
    chart.setCircuitUnits(settings.problemType == ProblemType::RlcCircuit);
    if (bothCurves)
        chart.markCurvesEarlier();
    else
        chart.ClearAllSeries();
    chart.setNote(outcome.advice);
    // The circuit has only a charge and a current; their handlers run at once.
    if (outcome.initialStateFormed && settings.problemType == ProblemType::RlcCircuit) {
        resultBox(1)->setChecked(true);
        resultBox(15)->setChecked(false);
    }

    int runIndex = 0;
    for (const Outcome::Run& run : outcome.runs) {
        resultsProblemType_ = settings.problemType;
        const bool sweep = run.change.has_value();
        const std::shared_ptr<const RunColumns> kept = keptRuns_.add(run.columns, run.change, run.caption);
        ui_.change->setText(QString::fromStdString(ChangeText(run.change)));
        // A single run under "Show both curves" only feeds the comparison series at the end;
        // a sweep keeps all its curves but leaves "If" to the comparison series.
        if (!sweep && bothCurves) continue;
        for (int k = 1; k < ResultColumnCount; ++k) {
            if (sweep && bothCurves && k == 2) continue;
            if (resultBoxChecked(k)) chart.PlotResultColumn(kept, k, k, {run.caption, sweep ? runIndex : -1});
        }
        if (sweep) ++runIndex;
    }
    refreshGrid();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if (commandFinished_) commandFinished_(keptRuns_);
    if (bothCurves) chart.PlotResultColumn(state_.StoredResults, 2, ComparisonSeries);
}

void CalculationView::resultBoxChanged(int n) {
    QCheckBox* box = resultBox(n);
    const bool current = resultsProblemType_ == readPreparationOptions().problemType;
    ui_.chart->setSeriesShown(n, box->isChecked());
    if (box->isChecked() && current)
        ui_.chart->PlotResultColumn(state_.StoredResults, n, n);
    else if (!box->isChecked())
        ui_.chart->ClearSeries(n);
}

void CalculationView::problemTypeChanged() { ui_.chart->ClearAllSeries(); }

}  // namespace gentrans
