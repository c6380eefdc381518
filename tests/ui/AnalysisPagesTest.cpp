// The machine analysis pages as the window shows them.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <filesystem>

#include "model/CsvText.h"
#include "core/AtomicFile.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ComparisonPanel.h"
#include "ui/ModesPage.h"

namespace gentrans::test {
namespace {

using AnalysisPagesTest = WindowTest;

TEST_F(AnalysisPagesTest, PagesFollowTheExistingOnes)
{
    auto* pages = control<QTabWidget>("PageControl1");
    ASSERT_GE(pages->count(), 2);
    EXPECT_EQ(pages->tabText(pages->count() - 2), "Machine");
    EXPECT_EQ(pages->tabText(pages->count() - 1), "Modes");
    EXPECT_FALSE(control<QCheckBox>("StartFromOperatingPoint")->isChecked());
}

TEST_F(AnalysisPagesTest, MachineShowsParametersAndTheMissingOperatingPointAsAMessage)
{
    click("MachineCalculate");
    // Data set 1 carries its torque only with more field than the regulator gives.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque")) << messages[0].toStdString();
    bool found = false;
    for (QTableWidget* t : window->findChildren<QTableWidget*>())
        // 14 standard parameters of the two axes (model type 2), then X2 and Ta.
        if (t->columnCount() == 4 && t->rowCount() == 16 && t->item(0, 0)->text() == "Xd") {
            EXPECT_EQ(t->item(0, 2)->text(), "2,619");
            found = true;
        }
    EXPECT_TRUE(found);

    editCell(22, 1, "-0,1");
    messages.clear();
    click("MachineCalculate");
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    for (QPlainTextEdit* text : window->findChildren<QPlainTextEdit*>())
        EXPECT_TRUE(text->toPlainText().startsWith("operating point\n"));
}

TEST_F(AnalysisPagesTest, SteadyStartRunsFlatAndModesAreListed)
{
    editCell(22, 1, "-0,1");
    control<QCheckBox>("StartFromOperatingPoint")->setChecked(true);
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const ResultTable& run = state.StoredResults;
    for (std::size_t row = 0; row <= 4000; ++row)
        ASSERT_NEAR(run(row, 10), run(0, 10), 1e-6) << row;

    click("ModesCalculate");
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    auto* modes = window->findChild<ModesPage*>("ModesPage");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->modeTable()->rowCount(), 8);
    EXPECT_EQ(modes->plane()->graphCount(), 2);
    EXPECT_EQ(modes->plane()->graph(1)->dataCount(), 2) << "the electromechanical pair";
}

TEST_F(AnalysisPagesTest, ReferenceCurvesOfTheRunItselfShowNoDeviation)
{
    calculate();
    const auto path = (std::filesystem::temp_directory_path() / "gentrans-ui-reference.csv").string();
    CsvText csv(false);
    csv.appendRun(state.StoredResults, std::nullopt);
    WriteFileAtomically(path, csv.text());

    auto* panel = window->findChild<ComparisonPanel*>("ComparisonPanel");
    ASSERT_NE(panel, nullptr);
    const int graphs = chart().graphCount();
    panel->loadButton()->click();  // cancelled
    EXPECT_EQ(panel->referenceGraphCount(), 0);
    dialogs->referenceCurvesAnswer = QString::fromStdString(path);
    panel->loadButton()->click();
    EXPECT_EQ(panel->referenceGraphCount(), 19);
    EXPECT_EQ(chart().graphCount(), graphs + 19);
    ASSERT_EQ(panel->deviationTable()->rowCount(), 19);
    for (int r = 0; r < 19; ++r) EXPECT_EQ(panel->deviationTable()->item(r, 2)->text(), "0");

    // A new run keeps the reference curves; removing them leaves the chart as it was.
    calculate();
    EXPECT_EQ(panel->referenceGraphCount(), 19);
    panel->removeCurves();
    EXPECT_EQ(chart().graphCount(), graphs);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace gentrans::test
