// The Calculate command on the window's side: settings from the controls, texts, plotting.
#include <QTime>

#include "ui/AnalysisPages.h"
#include "ui/ComboSelection.h"
#include "ui/TForm1.h"
#include "ui/TimeText.h"
#include "ui_TForm1.h"

namespace gentrans {

// What the window does between the steps of a run.
class TForm1::CalcObserver : public RunObserver {
public:
    CalcObserver(TForm1& form, bool bothCurves) : form_(form), bothCurves_(bothCurves) {}

    void initialStateFormed(ProblemType problemType) override
    {
        // The circuit has only a charge and a current; their handlers run at once.
        if (problemType == ProblemType::RlcCircuit) {
            form_.ui_->CB1->setChecked(true);
            form_.ui_->CB15->setChecked(false);
        }
    }

    void runFinished(const ResultTable& results, std::optional<double> change) override
    {
        form_.keptRuns_.add(results, change);
        Ui::TForm1& ui = *form_.ui_;
        ui.Edit1->setText(QString::fromStdString(ChangeText(change)));
        ui.Edit1->repaint();
        form_.refreshDataGrid();
        const bool sweep = change.has_value();
        // A single run under "Show both curves" only feeds the comparison series at the end;
        // a sweep keeps all its curves but leaves "If" to the comparison series.
        if (!sweep && bothCurves_)
            return;
        for (int k = 1; k < ResultColumnCount; ++k) {
            if (sweep && bothCurves_ && k == 2)
                continue;
            if (form_.resultBoxChecked(k))
                ui.Chart1->PlotResultColumn(results, k, k);
        }
    }

private:
    TForm1& form_;
    bool bothCurves_;
};

bool TForm1::resultBoxChecked(int k) const
{
    const auto* box = findChild<QCheckBox*>(QStringLiteral("CB%1").arg(k));
    return box != nullptr && box->isChecked();
}

// Steps per second for the step selector's item: "dt = 0,5 ms", "dt = 0,2 ms", anything else
// (item 0 "dt = 1 ms", a typed text, no selection) 1 ms.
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

RunSettings TForm1::readRunSettings() const
{
    const PreparationOptions preparation = readPreparationOptions();
    RunSettings settings;
    settings.problemType = preparation.problemType;
    settings.operatingMode = preparation.separateWork ? OperatingMode::Separate : OperatingMode::PowerSystem;
    settings.dqSameNonlinearity = preparation.dqSameNonlinearity;
    settings.scheme = scheme_;
    settings.stepsPerSecond = StepsPerSecondForItem(SelectedItem(*ui_->skok));
    settings.duration = ui_->TrackBar2->value();
    if (ui_->interval->isChecked())
        settings.sweepColumn = ui_->CSpinEdit1->value();
    settings.sweepBand = ui_->TrackBar1->value() * 0.01;
    return settings;
}

void TForm1::CalcClick()
{
    runHandler([this] { calculate(); }, true);
}

void TForm1::calculate()
{
    keptRuns_.clear();
    commitPendingEdit();
    const QTime start = QTime::currentTime();
    RunSettings settings = readRunSettings();
    analysisPages_->applyStart(settings);
    setStatusPanel(3, QStringLiteral("  Start Time : ") + LongTimeText(start));
    setStatusPanel(1, QStringLiteral("   Calculations have been being performed currently ......"));
    ui_->StatusBar1->repaint();

    const bool bothCurves = ui_->Both_curves->isChecked();
    if (!bothCurves)
        ui_->Chart1->ClearAllSeries();

    CalcObserver observer(*this, bothCurves);
    Calculate(state_, table_, settings, observer);
    analysisPages_->runFinished(state_.StoredResults);

    if (bothCurves)
        ui_->Chart1->PlotResultColumn(state_.StoredResults, 2, 20);
    setStatusPanel(1, QStringLiteral("  Calculation Time (including chart drawing) = ")
                          + ElapsedTimeText(start, QTime::currentTime()));
}

}  // namespace gentrans
