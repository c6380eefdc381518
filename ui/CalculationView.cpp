#include "ui/CalculationView.h"

#include <cmath>

#include <QTime>

#include "analysis/StepAdvice.h"

#include "charts/ResultChart.h"
#include "charts/ResultSeriesStyle.h"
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

// What the window does between the steps of a run.
class CalculationView::Observer : public RunObserver {
public:
    Observer(CalculationView& view, bool bothCurves, std::optional<int> sweepColumn,
             const std::function<void()>& refreshGrid)
        : view_(view), bothCurves_(bothCurves), sweepColumn_(sweepColumn), refreshGrid_(refreshGrid) {}

    void initialStateFormed(ProblemType problemType) override {
        // The circuit has only a charge and a current; their handlers run at once.
        if (problemType == ProblemType::RlcCircuit) {
            view_.resultBox(1)->setChecked(true);
            view_.resultBox(15)->setChecked(false);
        }
    }

    void runFinished(const ResultTable& results, std::optional<double> change) override {
        view_.resultsProblemType_ = view_.readPreparationOptions().problemType;
        const bool sweep = change.has_value();
        // The swept cell holds this run's value while the run is handed over.
        const QString caption = sweep && sweepColumn_ ? SweepCaption(view_.table_, *sweepColumn_, *change) : QString();
        const std::shared_ptr<const RunColumns> kept = view_.keptRuns_.add(results, change, caption);
        const CalculationControls& ui = view_.ui_;
        ui.change->setText(QString::fromStdString(ChangeText(change)));
        ui.change->repaint();
        refreshGrid_();
        // A single run under "Show both curves" only feeds the comparison series at the end;
        // a sweep keeps all its curves but leaves "If" to the comparison series.
        if (!sweep && bothCurves_) return;
        for (int k = 1; k < ResultColumnCount; ++k) {
            if (sweep && bothCurves_ && k == 2) continue;
            if (view_.resultBoxChecked(k)) ui.chart->PlotResultColumn(kept, k, k, {caption, sweep ? runIndex_ : -1});
        }
        if (sweep) ++runIndex_;
    }

private:
    CalculationView& view_;
    bool bothCurves_;
    std::optional<int> sweepColumn_;
    const std::function<void()>& refreshGrid_;
    int runIndex_ = 0;
};

CalculationView::CalculationView(const CalculationControls& controls, SimulationState& state, ParameterTable& table,
                                 StatusPanels& status)
    : ui_(controls), state_(state), table_(table), status_(status) {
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

void CalculationView::calculate(const std::function<void()>& refreshGrid) {
    keptRuns_.clear();
    const QTime start = QTime::currentTime();
    RunSettings settings = readRunSettings();
    if (adjustSettings_) adjustSettings_(settings);
    status_.setText(3, QStringLiteral("  Start Time : ") + LongTimeText(start));
    status_.setText(1, WorkingText);
    status_.repaintNow();

    const bool bothCurves = ui_.bothCurves->isChecked();
    ResultChart& chart = *ui_.chart;
    chart.setCircuitUnits(settings.problemType == ProblemType::RlcCircuit);
    if (bothCurves)
        chart.markCurvesEarlier();
    else
        chart.ClearAllSeries();

    // Judged before the run on the table as it will be run; the run itself is not touched.
    QString advice;
    if (!settings.dataSet) {
        const StepAdvice judged = AdviseStep(table_, settings);
        if (!judged.resolved)
            advice = QString::fromStdString(StepWarningText(judged, "")).remove(QStringLiteral("warning: "));
    }
    chart.setNote(advice);

    try {
        Observer observer(*this, bothCurves, settings.sweepColumn, refreshGrid);
        Calculate(state_, table_, settings, observer);
        if (commandFinished_) commandFinished_(keptRuns_);
        if (bothCurves) chart.PlotResultColumn(state_.StoredResults, 2, ComparisonSeries);
    } catch (...) {
        // The panel must not go on claiming a calculation is running.
        status_.setText(1, FailedPrefix + ElapsedTimeText(start, QTime::currentTime()));
        throw;
    }
    status_.setText(1, ElapsedPrefix + ElapsedTimeText(start, QTime::currentTime()) +
                           (advice.isEmpty() ? QString() : QStringLiteral(" - step too coarse, see the chart")));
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
