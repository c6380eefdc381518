// The window's handlers besides Calculate: data control, data sets, files, charts, hints.
#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>

#include "model/DataSets.h"
#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using HandlersTest = WindowTest;

// A value the model cannot read is marked as it is typed, with the reason; the text stays.
TEST_F(HandlersTest, CellsAreCheckedAsTheyAreEdited) {
    // The cases run in order on the same cell of column 31, from bad values to good ones, so
    // "1,5E-3" after "2.5" also shows that the mark and its tooltip go away again. Column 0 holds
    // a name and takes any text.
    struct Case {
        int column;
        const char* text;
        const char* reason;  // empty: a good value
    };
    // clang-format off
    const Case cases[] = {
        {31, "abc",       "'abc' is not a valid floating point value\nColumn \"Lad\" (number 31)"},
        {31, "1e400",     "'1e400' is out of range\nColumn \"Lad\" (number 31)"},
        {31, "",          "The value is empty: a number is needed\nColumn \"Lad\" (number 31)"},
        {31, "2.5",       "'2.5' is not a valid floating point value\nColumn \"Lad\" (number 31): use a decimal comma"},
        {31, "1,5E-3",    ""},
        {31, "  infinity", ""},
        {0,  "any name",  ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        editCell(c.column, 1, c.text);
        const QModelIndex cell = grid().index(1, c.column);
        EXPECT_EQ(gridText(c.column, 1), c.text);
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), c.reason) << c.text;
        // The background is expected exactly when there is a reason: a non-empty string starts
        // with something other than the terminating zero.
        EXPECT_EQ(cell.data(Qt::BackgroundRole).isValid(), *c.reason != '\0') << c.text;
    }
}

TEST_F(HandlersTest, DataControlShowsAndHidesTheCheckRow) {
    auto* dataControl = control<QCheckBox>("CheckBox1");
    QTest::mouseClick(dataControl, Qt::LeftButton);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(grid().rowCount(), 3);
    // The third row makes the grid 24 pixels higher, 97 against 73 with two rows.
    EXPECT_EQ(control<QTableView>("Data")->height(), 97);
    EXPECT_EQ(gridText(31, 2), "2,48");
    // The value row holds "  infinity" in this column, so the 0 shows that the check row is not a
    // copy of its text.
    EXPECT_EQ(gridText(40, 2), "0");
    EXPECT_EQ(control<QTableWidget>("SG1")->item(0, 0)->text(), "2,619");

    QTest::mouseClick(dataControl, Qt::LeftButton);
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(control<QTableView>("Data")->height(), 73);
    EXPECT_EQ(table.cell(31, 2), "2,48");  // hidden, not cleared
}

TEST_F(HandlersTest, DataControlFailureShowsTheMessageAndKeepsTwoRows) {
    // This choice leaves six columns, and column 0 becomes the number "U". It still holds the name
    // "  DO_22", which cannot be read as a number, so data control fails.
    control<QRadioButton>("RG1_0")->setChecked(true);
    control<QCheckBox>("CheckBox1")->setChecked(true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'  DO_22' is not a valid floating point value\nColumn \"U\" (number 0)");
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_EQ(grid().columnCount(), 6);
    EXPECT_EQ(control<QTableView>("Data")->height(), 73);
}

TEST_F(HandlersTest, ChoosingADataSetReplacesTheValueRow) {
    auto* sets = control<QComboBox>("ComboBox3");
    // An edit that is not saved makes the window ask before it replaces the row, so the prompt's
    // answer has to be set before activated is emitted.
    editCell(31, 1, "9,99");
    closePrompt->answer = UnsavedEditsPrompt::Answer::Discard;  // asked first: see ParameterHistoryTest
    sets->setCurrentIndex(1);
    // setCurrentIndex from code does not emit activated, which Qt keeps for a choice by the user,
    // so the test emits it by hand.
    emit sets->activated(1);
    for (int c = 0; c < 60; ++c) EXPECT_EQ(gridText(c, 1).toStdString(), DataSet2[c]) << c;

    sets->setCurrentIndex(2);  // "3. xxxxxxx" holds no data
    emit sets->activated(2);
    // An entry without data leaves the row of the previous choice in place and raises no message.
    EXPECT_EQ(gridText(0, 1), "  DO_33");
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(HandlersTest, SavedFileReadsBackIntoTheTable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("generator.txt");

    click("Save_Parameters");  // cancelled: nothing written
    EXPECT_EQ(dialogs->saveCalls, 1);
    EXPECT_FALSE(QFile::exists(path));

    dialogs->saveAnswer = path;
    click("Save_Parameters");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two lines for the parameter count, its caption and its value, then two for each of the 60
    // columns: 2 + 2 * 60 = 122.
    EXPECT_EQ(file.readAll().count('\n'), 122);
    file.close();

    auto* sets = control<QComboBox>("ComboBox3");
    // Another data set replaces the row first, so the values checked below can come only from the
    // file.
    sets->setCurrentIndex(1);
    emit sets->activated(1);
    dialogs->openAnswer = path;
    click("Read_Parameters");

    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(window->statusPanelText(2), "data from file: " + path);
    EXPECT_EQ(gridText(0, 1), "  DO_22");
    EXPECT_EQ(gridText(1, 1), "270000000");
    // The leading spaces and the word survive the round trip, because the text of the cell is
    // stored, not a number made from it.
    EXPECT_EQ(gridText(40, 1), "  infinity");
    EXPECT_EQ(gridText(31, 1), "2,48");
    EXPECT_TRUE(window->statusPanelText(1).isEmpty());
}

TEST_F(HandlersTest, SaveIntoAMissingFolderShowsTheFileName) {
    QTemporaryDir folder;
    // The temporary folder exists but "missing" inside it does not, so creating the file fails.
    const QString path = folder.filePath("missing/generator.txt");
    dialogs->saveAnswer = path;
    click("Save_Parameters");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot create file " + path);
    EXPECT_EQ(gridText(0, 1), "  DO_22");
}

TEST_F(HandlersTest, ReadingFailsWithTheTableAndTheStatusUnchanged) {
    QTemporaryDir folder;
    const QString path = folder.filePath("broken.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Liczba parametrow dla modelu  =\r\nabc\r\n");
    file.close();

    click("Read_Parameters");  // cancelled: reads nothing
    EXPECT_EQ(dialogs->openCalls, 1);
    EXPECT_TRUE(window->statusPanelText(2).isEmpty());
    EXPECT_TRUE(messages.empty());

    dialogs->openAnswer = path;
    click("Read_Parameters");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'abc' is not a valid integer value\nLine 2 of broken.txt");
    EXPECT_TRUE(window->statusPanelText(2).isEmpty()) << "nothing was read";
    EXPECT_EQ(gridText(0, 1), "  DO_22");
    // Still the full 60 columns: the failed read must not have resized the table before it gave
    // up.
    EXPECT_EQ(grid().columnCount(), 60);
}

TEST_F(HandlersTest, ResultBoxesDrawAndEmptyTheirSeriesFromTheLastRun) {
    control<QSlider>("TrackBar2")->setValue(1);
    // The box stays checked, so the calculation itself has to draw series 5 afterwards, without
    // another click.
    box(5)->setChecked(true);  // before any run: nothing to draw
    EXPECT_EQ(points(5), 0u);
    calculate();
    // One point for each stored row; the same 1001 is checked on StoredResults below.
    EXPECT_EQ(points(5), 1001u);

    box(2)->setChecked(false);
    EXPECT_EQ(points(2), 0u);
    EXPECT_EQ(points(15), 1001u);
    box(0)->setChecked(true);
    EXPECT_EQ(points(0), 1001u);
    // Series 0 plots the quantity of the horizontal axis against itself, so both coordinates of a
    // point agree.
    EXPECT_EQ(chart().seriesPoints(0).y(10), chart().seriesPoints(0).x(10));

    click("clear_charts");
    for (int s = 0; s < chart().seriesCount(); ++s) EXPECT_EQ(points(s), 0u) << s;
    // Clearing empties the chart but keeps the stored run, so a box can draw its series again
    // without a new calculation.
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);
    // Box 2 was unchecked above, so this really changes its state; setting the state it already
    // has would emit no toggled signal.
    box(2)->setChecked(true);
    EXPECT_EQ(points(2), 1001u);
}

TEST_F(HandlersTest, LegendFollowsItsCheckBox) {
    EXPECT_FALSE(chart().legendVisible());
    QTest::mouseClick(control<QCheckBox>("Show_Legend"), Qt::LeftButton);
    EXPECT_TRUE(chart().legendVisible());
    QTest::mouseClick(control<QCheckBox>("Show_Legend"), Qt::LeftButton);
    EXPECT_FALSE(chart().legendVisible());
}

TEST_F(HandlersTest, TrackBarHintsFollowPositionAndFocus) {
    auto* band = control<QSlider>("TrackBar1");
    auto* duration = control<QSlider>("TrackBar2");
    band->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(band->toolTip(), "25 procent");
    // A slider has no hint until it first gets the focus or moves, so the second one is still
    // empty here.
    EXPECT_TRUE(duration->toolTip().isEmpty());
    duration->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(duration->toolTip(), "5 seconds");

    band->setValue(0);
    // The focus is on the other slider by now; a change of position updates the hint regardless.
    EXPECT_EQ(band->toolTip(), "0 procent");
    // End moves a slider to its maximum, here 20.
    QTest::keyClick(duration, Qt::Key_End);
    EXPECT_EQ(duration->toolTip(), "20 seconds");
}

TEST_F(HandlersTest, ShowInductancesDrawsBothCharacteristicsOnce) {
    // The second pass must replace the curves: had the points been appended, the sizes would be
    // 124 instead of 62.
    for (int pass = 0; pass < 2; ++pass) {
        click("Button3");
        ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
        const SeriesPoints& ladr = inductanceChart().seriesPoints(0);
        ASSERT_EQ(ladr.size(), 62u);
        ASSERT_EQ(inductanceChart().seriesPoints(1).size(), 62u);
        // 2.48 is the value of "Lad" in the table. The factor is 0.506 + 0.49975 = 1.00575, so the
        // curve starts at about 2.494 and falls from there.
        EXPECT_DOUBLE_EQ(ladr.y(0), 2.48 * (0.506 + 1 / 2.001));
        EXPECT_LT(ladr.y(61), ladr.y(0));
        EXPECT_NEAR(ladr.x(61), 3.05, 1e-9);
    }
    EXPECT_DOUBLE_EQ(inductanceChart().bottomLabelStep(), 0.1);
    EXPECT_DOUBLE_EQ(inductanceChart().leftLabelStep(), 0.25);
}

TEST_F(HandlersTest, ShowInductancesFailureLeavesTheChartEmpty) {
    // This first click succeeds and draws both curves, so the empty series at the end show that a
    // failing click removes the old ones.
    click("Button3");
    editCell(31, 1, "2.48");
    click("Button3");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "'2.48' is not a valid floating point value\nColumn \"Lad\" (number 31): use a decimal comma");
    EXPECT_EQ(inductanceChart().seriesPoints(0).size(), 0u);
    EXPECT_EQ(inductanceChart().seriesPoints(1).size(), 0u);
}

}  // namespace
}  // namespace gentrans::test
