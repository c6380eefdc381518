#include "ui/CalculationView.h"

#include <cmath>

#include <QTime>

#include "ui/ComboSelection.h"
#include "ui/StatusPanels.h"
#include "ui/TimeText.h"
#include "ui/chart/ResultSeriesStyle.h"
#include "ui_TForm1.h"

namespace gentrans {

namespace {

// Steps per second for the step selector's item: "dt = 0,5 ms", "dt = 0,2 ms", else 1 ms.
int StepsPerSecondForItem(int item)
{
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

QString ChangeCaption(double change)
{
    // Hundredths of a percent are the finest a band of whole percents can need.
    const double percent = std::round(change * 10000.0) / 100.0;
    QString number = QString::number(std::abs(percent), 'g', 10).replace(QLatin1Char('.'), QLatin1Char(','));
    if (percent < 0)
        number.prepend(QChar(0x2212));
    else if (percent > 0)
        number.prepend(QLatin1Char('+'));
    return number + QStringLiteral(" %");
}

// What the window does between the steps of a run.
class CalculationView::Observer : public RunObserver {
public:
    Observer(CalculationView& view, bool bothCurves, const std::function<void()>& refreshGrid)
        : view_(view), bothCurves_(bothCurves), refreshGrid_(refreshGrid)
    {
    }

    void initialStateFormed(ProblemType problemType) override
    {
        // The circuit has only a charge and a current; their handlers run at once.
        if (problemType == ProblemType::RlcCircuit) {
            view_.ui_.CB1->setChecked(true);
            view_.ui_.CB15->setChecked(false);
        }
    }

    void runFinished(const ResultTable& results, std::optional<double> change) override
    {
        view_.resultsProblemType_ = view_.readPreparationOptions().problemType;
        const std::shared_ptr<const RunColumns> kept = view_.keptRuns_.add(results, change);
        Ui::TForm1& ui = view_.ui_;
        ui.Edit1->setText(QString::fromStdString(ChangeText(change)));
        ui.Edit1->repaint();
        refreshGrid_();
        const bool sweep = change.has_value();
        // A single run under "Show both curves" only feeds the comparison series at the end;
        // a sweep keeps all its curves but leaves "If" to the comparison series.
        if (!sweep && bothCurves_)
            return;
        const QString caption = sweep ? ChangeCaption(*change) : QString();
        for (int k = 1; k < ResultColumnCount; ++k) {
            if (sweep && bothCurves_ && k == 2)
                continue;
            if (view_.resultBoxChecked(k))
                ui.Chart1->PlotResultColumn(kept, k, k, {caption, sweep ? runIndex_ : -1});
        }
        if (sweep)
            ++runIndex_;
    }

private:
    CalculationView& view_;
    bool bothCurves_;
    const std::function<void()>& refreshGrid_;
    int runIndex_ = 0;
};

CalculationView::CalculationView(Ui::TForm1& ui, SimulationState& state, ParameterTable& table,
                                 StatusPanels& status)
    : ui_(ui), state_(state), table_(table), status_(status)
{
}

PreparationOptions CalculationView::readPreparationOptions() const
{
    PreparationOptions options;
    if (ui_.RG1_0->isChecked())
        options.problemType = ProblemType::RlcCircuit;
    else if (ui_.RG1_2->isChecked())
        options.problemType = ProblemType::NonlinearGenerator;
    else
        options.problemType = ProblemType::LinearGenerator;
    options.separateWork = SelectedItem(*ui_.ComboBox2) == 0;
    options.dqSameNonlinearity = ui_.Nonlin_dq_the_same->isChecked();
    return options;
}

RunSettings CalculationView::readRunSettings() const
{
    const PreparationOptions preparation = readPreparationOptions();
    RunSettings settings;
    settings.problemType = preparation.problemType;
    settings.operatingMode = preparation.separateWork ? OperatingMode::Separate : OperatingMode::PowerSystem;
    settings.dqSameNonlinearity = preparation.dqSameNonlinearity;
    settings.scheme = scheme_;
    settings.stepsPerSecond = StepsPerSecondForItem(SelectedItem(*ui_.skok));
    settings.duration = ui_.duration->value();
    if (ui_.interval->isChecked())
        settings.sweepColumn = ui_.CSpinEdit1->value();
    settings.sweepBand = ui_.TrackBar1->value() * 0.01;
    return settings;
}

bool CalculationView::resultBoxChecked(int k) const
{
    const auto* box = ui_.GroupBox1->findChild<QCheckBox*>(QStringLiteral("CB%1").arg(k));
    return box != nullptr && box->isChecked();
}

void CalculationView::calculate(const std::function<void()>& refreshGrid)
{
    keptRuns_.clear();
    const QTime start = QTime::currentTime();
    RunSettings settings = readRunSettings();
    if (adjustSettings_)
        adjustSettings_(settings);
    status_.setText(3, QStringLiteral("  Start Time : ") + LongTimeText(start));
    status_.setText(1, WorkingText);
    status_.repaintNow();

    const bool bothCurves = ui_.Both_curves->isChecked();
    ResultChart& chart = *ui_.Chart1;
    if (bothCurves)
        chart.markCurvesEarlier();
    else
        chart.ClearAllSeries();

    try {
        Observer observer(*this, bothCurves, refreshGrid);
        Calculate(state_, table_, settings, observer);
        if (commandFinished_)
            commandFinished_(state_.StoredResults);
        if (bothCurves)
            chart.PlotResultColumn(state_.StoredResults, 2, ComparisonSeries);
    } catch (...) {
        // The panel must not go on claiming a calculation is running.
        status_.setText(1, FailedPrefix + ElapsedTimeText(start, QTime::currentTime()));
        throw;
    }
    status_.setText(1, ElapsedPrefix + ElapsedTimeText(start, QTime::currentTime()));
}

void CalculationView::resultBoxChanged(int n)
{
    auto* box = ui_.GroupBox1->findChild<QCheckBox*>(QStringLiteral("CB%1").arg(n));
    const bool current = resultsProblemType_ == readPreparationOptions().problemType;
    if (box->isChecked() && current)
        ui_.Chart1->PlotResultColumn(state_.StoredResults, n, n);
    else if (!box->isChecked())
        ui_.Chart1->ClearSeries(n);
}

void CalculationView::problemTypeChanged()
{
    ui_.Chart1->ClearAllSeries();
}

}  // namespace gentrans
