// Values never replaced silently: data sets and files ask first over unsaved edits, every change
// of the value row can be undone and redone, and the grid shows every value whole.
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>

#include "tests/ui/WindowFixture.h"
#include "ui/ComparisonPanel.h"
#include "ui/ElidingCellDelegate.h"

namespace gentrans::test {
namespace {

using Answer = UnsavedEditsPrompt::Answer;
using Occasion = UnsavedEditsPrompt::Occasion;

// Works the window through its combo box, keys and buttons, so that the question about unsaved
// edits and the undo history are reached the way a user reaches them. Cells are named by column
// and then row; row 0 holds the headers and row 1 the values.
class ParameterHistoryTest : public WindowTest {
protected:
    void chooseDataSet(int item) {
        auto* sets = control<QComboBox>("ComboBox3");
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the
        // user, so the signal is sent by hand. The item counts from zero: item 1 is data set 2.
        sets->setCurrentIndex(item);
        emit sets->activated(item);
    }
    void undo() { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    // A parameter file of data set 2 with Sn widened to a long number.
    QString writeFile(QTemporaryDir& folder) {
        const QString path = folder.filePath(QStringLiteral("long.txt"));
        // The order keeps the prompt quiet: the set is loaded while there are no edits, and the
        // edit is saved before the first set is loaded again. Tests that count the questions from
        // zero rely on this. The history is cleared last, so a test begins on data set 1 with
        // nothing to undo. The folder belongs to the caller, because QTemporaryDir deletes the
        // file when it is destroyed.
        chooseDataSet(1);
        editCell(1, 1, "277000000,123456");
        // This answer stays in place after the helper returns. A test that wants the save dialog
        // cancelled has to reset it first.
        dialogs->saveAnswer = path;
        click("Save_Parameters");
        chooseDataSet(0);
        window->parameterHistory().clear();
        return path;
    }
};

TEST_F(ParameterHistoryTest, DataSetsAndFilesAskBeforeReplacingEdits) {
    QTemporaryDir folder;
    const QString path = writeFile(folder);
    auto* sets = control<QComboBox>("ComboBox3");
    editCell(31, 1, "9,99");

    // Cancel: nothing replaced, the box names the values still shown.
    closePrompt->answer = Answer::Cancel;
    chooseDataSet(1);
    // This must be an ASSERT, since the next line reads the first element, which would not exist
    // if nothing had been asked.
    ASSERT_EQ(closePrompt->occasions.size(), 1u);
    EXPECT_EQ(closePrompt->occasions[0], Occasion::LoadingDataSet);
    EXPECT_EQ(gridText(31, 1), "9,99");
    // The helper had already moved the box to item 1, so index 0 shows that the window put the
    // selection back after Cancel.
    EXPECT_EQ(sets->currentIndex(), 0);
    dialogs->openAnswer = path;
    click("Read_Parameters");
    EXPECT_EQ(closePrompt->occasions.back(), Occasion::ReadingFile);
    EXPECT_EQ(dialogs->openCalls, 0) << "asked before the file is chosen";
    EXPECT_EQ(gridText(31, 1), "9,99");

    // Save: written first, then replaced; a cancelled save replaces nothing.
    closePrompt->answer = Answer::Save;
    // An empty answer stands for a save dialog that was cancelled. Although the prompt was
    // answered with Save, the edits are not on disk, and so the load has to be dropped.
    dialogs->saveAnswer.reset();
    chooseDataSet(1);
    EXPECT_EQ(gridText(31, 1), "9,99");
    const QString saved = folder.filePath(QStringLiteral("edits.txt"));
    dialogs->saveAnswer = saved;
    chooseDataSet(1);
    EXPECT_TRUE(QFile::exists(saved));
    // 1,663 is the value of data set 2 in this column, so the set was really loaded once the edits
    // had been written.
    EXPECT_EQ(gridText(31, 1), "1,663");

    // Discard; and without edits nothing is asked.
    editCell(31, 1, "8,88");
    closePrompt->answer = Answer::Discard;
    // The number asked so far is kept, so the checks below count only new questions: one for the
    // read over the edit, none for the load that follows, as a file just read has no unsaved
    // edits.
    const std::size_t asked = closePrompt->occasions.size();
    click("Read_Parameters");
    EXPECT_EQ(closePrompt->occasions.size(), asked + 1);
    EXPECT_EQ(gridText(1, 1), "277000000,123456");
    chooseDataSet(0);
    EXPECT_EQ(closePrompt->occasions.size(), asked + 1);
    // The streamed text is evaluated only when the check fails, which is when there is a first
    // message. Calling front() on an empty list outside such a check would be undefined.
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

TEST_F(ParameterHistoryTest, UndoAndRedoWalkEditsLoadsAndReads) {
    QTemporaryDir folder;
    const QString path = writeFile(folder);
    const QString title = window->windowTitle();
    EXPECT_FALSE(window->parameterHistory().canUndo()) << "the start is no step";

    editCell(31, 1, "9,99");
    EXPECT_TRUE(window->isWindowModified());
    closePrompt->answer = Answer::Discard;
    chooseDataSet(1);
    dialogs->openAnswer = path;
    click("Read_Parameters");
    EXPECT_EQ(gridText(1, 1), "277000000,123456");
    // The edit, the load of data set 2 and the read of the file are one step each, however many
    // cells they replace.
    EXPECT_EQ(window->parameterHistory().count(), 3);

    undo();  // the read
    // The text comes back as the data set writes it, 277e+6, and not as a reformatted number.
    EXPECT_EQ(gridText(1, 1), "277e+6");
    // The modified mark travels with the steps. It is off here because these are the values of
    // data set 2 as loaded, comes on again when the next undo brings the edit back, and goes off
    // once the edit is undone too.
    EXPECT_FALSE(window->isWindowModified());
    undo();  // data set 2
    EXPECT_EQ(gridText(31, 1), "9,99");
    EXPECT_TRUE(window->isWindowModified()) << "the edits are back, and unsaved";
    undo();  // the edit
    EXPECT_EQ(gridText(31, 1), "2,48");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), title);
    // An undo at the bottom of the history must change nothing, so the value is the same before
    // and after.
    undo();  // nothing left
    EXPECT_EQ(gridText(31, 1), "2,48");

    redo();
    EXPECT_EQ(gridText(31, 1), "9,99");
    redo();
    redo();
    EXPECT_EQ(gridText(1, 1), "277000000,123456");
    // Three redo calls bring the index back to the top, equal to the count of three steps above.
    EXPECT_EQ(window->parameterHistory().index(), 3);

    // Values an analysis command writes are a step as well.
    const QString torque = gridText(22, 1);
    // The callback writes to the table directly, without going through the grid. writeValues() has
    // to turn that into a step, show it and mark the window as modified, and the checks below test
    // each of these.
    window->writeValues(QStringLiteral("Operating point"), [this] { table.setCell(22, 1, "-0,1"); });
    EXPECT_EQ(gridText(22, 1), "-0,1");
    EXPECT_TRUE(window->isWindowModified());
    undo();
    EXPECT_EQ(gridText(22, 1), torque);
}

// Every value cell shows its whole text: a cut number could read as another number.
QStringList cutValues(QTableView& grid) {
    QStringList cut;
    // The grid passed in must have an ElidingCellDelegate as its item delegate, because its
    // textWidth() tells how much of a column is left for the text.
    auto* delegate = qobject_cast<ElidingCellDelegate*>(grid.itemDelegate());
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        for (int c = 0; c < grid.model()->columnCount(); ++c) {
            const QString text = grid.model()->index(row, c).data().toString();
            // An empty tool tip is taken as the sign that the text fits its column. Row 0 is
            // included, so cut headers are reported as well as cut values.
            if (!CellToolTip(text, grid.fontMetrics(), delegate->textWidth(grid.columnWidth(c))).isEmpty())
                cut << QStringLiteral("%1:%2 \"%3\"").arg(c).arg(row).arg(text);
        }
    }
    return cut;
}

TEST_F(ParameterHistoryTest, ColumnsWidenToTheirValuesAndHeadersExplainThemselves) {
    QTemporaryDir folder;
    const QString path = writeFile(folder);
    auto& grid = *control<QTableView>("Data");
    EXPECT_TRUE(cutValues(grid).isEmpty()) << cutValues(grid).join(' ').toStdString();
    // Taken before the loads, the read and the edit below, so that the last width check covers
    // everything that could have changed the first column.
    const int nameWidth = grid.columnWidth(0);

    chooseDataSet(1);
    EXPECT_TRUE(cutValues(grid).isEmpty()) << cutValues(grid).join(' ').toStdString();
    dialogs->openAnswer = path;
    click("Read_Parameters");
    EXPECT_TRUE(cutValues(grid).isEmpty()) << cutValues(grid).join(' ').toStdString();
    editCell(5, 1, "0,850000000000001");
    EXPECT_TRUE(cutValues(grid).isEmpty()) << cutValues(grid).join(' ').toStdString();
    EXPECT_GE(grid.columnWidth(0), nameWidth) << "columns never narrow by themselves";

    EXPECT_EQ(grid.model()->index(0, 6).data(Qt::ToolTipRole).toString(), "rated frequency [Hz]");
    EXPECT_EQ(grid.model()->index(0, 55).data(Qt::ToolTipRole).toString(), "time constant of the first lag [s]");
    // The tool tip with the meaning belongs to the header row. The value below has none, since its
    // text fits.
    EXPECT_FALSE(grid.model()->index(1, 6).data(Qt::ToolTipRole).isValid());
}

TEST_F(ParameterHistoryTest, GeneratorHeadersComeBackAfterTheCircuit) {
    control<QSlider>("TrackBar2")->setValue(1);
    control<QRadioButton>("RG1_0")->setChecked(true);
    for (int c = 0; c < 6; ++c) editCell(c, 1, "1");
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    // The leading spaces are part of the header and are compared too. Qt's index() takes row
    // before column, the reverse of gridText(), so the next line asks about the same cell.
    EXPECT_EQ(gridText(1, 0), "  R=");
    EXPECT_EQ(grid().index(0, 1).data(Qt::ToolTipRole).toString(), QString::fromUtf8("series resistance [\u03a9]"));

    control<QRadioButton>("RG1_1")->setChecked(true);
    closePrompt->answer = Answer::Discard;
    auto* sets = control<QComboBox>("ComboBox3");
    // The box already stands on item 0, so the signal alone is sent, as when a user picks the
    // current item again. The cells filled with 1 above are unsaved edits, which is why the answer
    // is set to Discard first.
    emit sets->activated(0);
    EXPECT_EQ(gridText(1, 0), "Sn");
    EXPECT_EQ(gridText(5, 0), "cosfin");
}

TEST_F(ParameterHistoryTest, TheComparisonSaysWhichRunsItUsedAndWhenItIsStale) {
    auto* panel = window->findChild<ComparisonPanel*>("ComparisonPanel");
    ASSERT_NE(panel, nullptr);
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    QTemporaryDir folder;
    const QString path = folder.filePath("reference.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("time,U,w\n0,1,314\n0.5,1,314\n1,1,314\n");
    // The file has to be closed before the panel reads it, because QFile buffers what is written.
    file.close();
    dialogs->referenceCurvesAnswer = path;
    panel->loadButton()->click();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();

    // Only the ticked U is drawn, w waits for its box; w goes on the right-hand axis with its run.
    ASSERT_NE(chart().referenceCurve(15), nullptr);
    EXPECT_TRUE(chart().referenceCurve(15)->visible());
    EXPECT_FALSE(chart().referenceCurve(9)->visible());
    box(9)->setChecked(true);
    EXPECT_TRUE(chart().referenceCurve(9)->visible());
    EXPECT_EQ(chart().referenceCurve(9)->name(), "w, measured");
    EXPECT_EQ(chart().referenceCurve(9)->valueAxis(), chart().yAxis2);

    // One run compared in the two variables of the file, U and w, gives two rows.
    EXPECT_EQ(panel->deviationTable()->rowCount(), 2);
    EXPECT_EQ(panel->deviationTable()->item(0, 0)->text(), "run");
    EXPECT_FALSE(panel->stale());
    editCell(31, 1, "2,5");
    EXPECT_TRUE(panel->stale());
    EXPECT_TRUE(panel->runLabel()->text().contains("stale"));

    // A sweep: one row per run and variable, each run by its value.
    control<QCheckBox>("interval")->setChecked(true);
    // 31 is the column edited above to 2,5, and the band of 10 % gives runs from 2,5 * 0,9 = 2,25
    // to 2,5 * 1,1 = 2,75. Six rows are three runs times two variables, so row 0 belongs to the
    // lowest value and row 5 to the highest.
    control<QSpinBox>("CSpinEdit1")->setValue(31);
    control<QSlider>("TrackBar1")->setValue(10);
    calculate();
    EXPECT_FALSE(panel->stale());
    ASSERT_EQ(panel->deviationTable()->rowCount(), 6);
    EXPECT_EQ(panel->deviationTable()->item(0, 0)->text(), "Lad = 2,25");
    EXPECT_EQ(panel->deviationTable()->item(5, 0)->text(), "Lad = 2,75");
}

}  // namespace
}  // namespace gentrans::test
