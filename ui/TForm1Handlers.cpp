// The handlers the layout names, each handing its work to a collaborator.
#include <QDoubleSpinBox>

#include "model/InductanceCurves.h"
#include "model/PrepareModel.h"
#include "ui/CalculationView.h"
#include "ui/ChartExportActions.h"
#include "ui/ComboSelection.h"
#include "ui/ParameterFileActions.h"
#include "ui/ParameterHistory.h"
#include "ui/TForm1.h"
#include "ui_TForm1.h"

namespace gentrans {

void TForm1::CalcClick() {
    runHandler(
        [this] {
            // A value still being typed into the table has to be committed first, or the run would
            // use the old one.
            commitPendingEdit();
            // The first callback refreshes the data grid. The second sends display work back
            // through runHandler with the same ValueRow source, so a failure there is treated like
            // one in the click itself. Both capture only the window, no local variable, so they
            // can still be called after this handler has returned.
            calculation_->calculate(
                [this] { refreshDataGrid(); },
                [this](const std::function<void()>& show) { runHandler(show, true, FailureSource::ValueRow); });
        },
        true, FailureSource::ValueRow);
}

void TForm1::ComboBox1Change() {
    // Only "Runge-Kutta order 4" selects the four-stage scheme; no selection keeps six stages.
    calculation_->setScheme(SelectedItem(*ui_->ComboBox1) == 0 ? IntegrationScheme::FourStage
                                                               : IntegrationScheme::SixStage);
}

void TForm1::ComboBox3Change() {
    // Set through a reference, and only once the load has returned. A refused prompt or a failure
    // inside the handler leaves it false, and the last line then puts the box back.
    bool loaded = false;
    runHandler([this, &loaded] {
        commitPendingEdit();
        if (!mayReplaceEdits(UnsavedEditsPrompt::Occasion::LoadingDataSet)) return;
        // Has to be read before the load, since afterwards a source name no longer tells the first
        // load from a later one. On the first load the columns are also sized and the undo stack
        // is emptied.
        const bool first = parameterFiles_->sourceName().isEmpty();
        const int item = SelectedItem(*ui_->ComboBox3);
        // Items count from 0 but the undo text counts from 1, so item 0 is recorded as "Load data
        // set 1".
        history_->record(QStringLiteral("Load data set %1").arg(item + 1),
                         [this, item] { parameterFiles_->loadDataSet(item, ui_->ComboBox3->currentText()); });
        loaded = true;
        // The box's own index is kept, not the item number from SelectedItem, because
        // setCurrentIndex takes it back below. A negative value means there is no earlier
        // selection to restore.
        loadedDataSet_ = ui_->ComboBox3->currentIndex();
        refreshDataGrid();
        if (first) {
            ui_->Data->resizeColumnsToContents();
            // The start is no step the user made.
            history_->stack().clear();
        }
    });
    // A load that did not happen leaves the box naming the values the table holds.
    if (!loaded && loadedDataSet_ >= 0) ui_->ComboBox3->setCurrentIndex(loadedDataSet_);
}

void TForm1::Save_ParametersClick() {
    runHandler([this] {
        // Without this the file would miss a value still open in the table's editor.
        commitPendingEdit();
        parameterFiles_->save();
    });
}

void TForm1::Read_ParametersClick() {
    runHandler(
        [this] {
            // Committed before the question about unsaved edits, so that a value still being typed
            // counts as one of them. The change itself runs inside record, which makes the whole
            // file a single undo step.
            commitPendingEdit();
            if (!mayReplaceEdits(UnsavedEditsPrompt::Occasion::ReadingFile)) return;
            history_->record(QStringLiteral("Read parameter file"), [this] { parameterFiles_->read(); });
        },
        true, FailureSource::ParameterFile);
}

// Follows the same steps as Read_ParametersClick, with the path already known instead of asked
// for. The closures hold the path by reference, so they must run before this call returns;
// dropEvent calls it from a queued closure that keeps its own copy.
void TForm1::FileDropped(const QString& path) {
    runHandler(
        [this, &path] {
            commitPendingEdit();
            if (!mayReplaceEdits(UnsavedEditsPrompt::Occasion::ReadingFile)) return;
            history_->record(QStringLiteral("Read parameter file"), [this, &path] { parameterFiles_->readFile(path); });
        },
        true, FailureSource::ParameterFile);
}

void TForm1::CheckBox1Click() {
    runHandler(
        [this] {
            // Commit first: the control reads the table together with the options now set in the
            // window.
            commitPendingEdit();
            ApplyDataControl(state_, table_, calculation_->readPreparationOptions(), ui_->CheckBox1->isChecked());
        },
        true, FailureSource::ValueRow);
}

void TForm1::Button3Click() {
    runHandler(
        [this] {
            commitPendingEdit();
            // Emptied first: a failed preparation leaves the chart empty.
            ui_->Chart2->ClearAllSeries();
            FillInductanceChart(*ui_->Chart2, ShowInductances(state_, table_, calculation_->readPreparationOptions()));
        },
        true, FailureSource::ValueRow);
}

void TForm1::CBClick(int n) {
    runHandler([this, n] { calculation_->resultBoxChanged(n); });
}

void TForm1::clear_chartsClick() { ui_->Chart1->ClearAllSeries(); }

void TForm1::Show_LegendClick() { ui_->Chart1->setLegendVisible(ui_->Show_Legend->isChecked()); }

void TForm1::TrackBar1Change() {
    // The bar counts whole percent: 25 gives the tooltip "25 procent" and the label "25 %".
    const int percent = ui_->TrackBar1->value();
    ui_->TrackBar1->setToolTip(QString::number(percent) + QStringLiteral(" procent"));
    ui_->BandValue->setText(QString::number(percent) + QStringLiteral(" %"));
}

// The bar and the spin box follow each other, and the test below keeps them from overwriting a
// typed fraction. A typed 2.4 puts the bar at 2; since 2.4 rounds to 2, the spin box keeps 2.4.
// While the slider is held down the whole second wins, even if the rounded values agree.
void TForm1::TrackBar2Change() {
    const int seconds = ui_->TrackBar2->value();
    ui_->TrackBar2->setToolTip(QString::number(seconds) + QStringLiteral(" seconds"));
    // The spin box may hold a fraction that the bar rounds to this position.
    if (qRound(ui_->duration->value()) != seconds || ui_->TrackBar2->isSliderDown()) ui_->duration->setValue(seconds);
}

// The bar follows a typed duration to its nearest whole second.
void TForm1::durationEdited() {
    // A typed 2.6 moves the bar to 3. When that change reaches TrackBar2Change, 2.6 also rounds to
    // 3 and the fraction survives.
    const int seconds = qRound(ui_->duration->value());
    if (ui_->TrackBar2->value() != seconds) ui_->TrackBar2->setValue(seconds);
}

// Button1 belongs to Chart2 and Button2 to Chart1; the argument is the chart number, not the
// button number.
void TForm1::Button1Click() {
    runHandler([this] { chartExport_->exportMetafile(2); });
}

void TForm1::Button2Click() {
    runHandler([this] { chartExport_->exportMetafile(1); });
}

// This slot and the ones after it are connected to the context menu actions in createChartMenus.
// The picture slots differ only in the chart number they pass on.
void TForm1::Chart1SavePictureClick() {
    runHandler([this] { chartExport_->savePicture(1); });
}

void TForm1::Chart1CopyPictureClick() {
    runHandler([this] { chartExport_->copyPicture(1); });
}

void TForm1::Chart2SavePictureClick() {
    runHandler([this] { chartExport_->savePicture(2); });
}

void TForm1::Chart2CopyPictureClick() {
    runHandler([this] { chartExport_->copyPicture(2); });
}

void TForm1::SaveResultsClick() {
    runHandler([this] { chartExport_->saveResults(); });
}

void TForm1::CopyResultsClick() {
    runHandler([this] { chartExport_->copyResults(); });
}

}  // namespace gentrans
