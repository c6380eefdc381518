// The machine analysis pages as the window shows them.
#include <qcustomplot.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <filesystem>
#include <iterator>

#include "core/AtomicFile.h"
#include "model/CsvText.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AnalysisExportMenu.h"
#include "ui/ComparisonPanel.h"
#include "ui/ModesPage.h"

namespace gentrans::test {
namespace {

using AnalysisPagesTest = WindowTest;

TEST_F(AnalysisPagesTest, PagesFollowTheExistingOnes) {
    auto* pages = control<QTabWidget>("PageControl1");
    // The three stored pages, then the analysis; later pages (disturbances) come after them.
    ASSERT_GE(pages->count(), 5);
    EXPECT_EQ(pages->tabText(3), "Machine");
    EXPECT_EQ(pages->tabText(4), "Modes");
    EXPECT_FALSE(control<QCheckBox>("StartFromOperatingPoint")->isChecked());
}

TEST_F(AnalysisPagesTest, MachineShowsParametersAndTheMissingOperatingPointAsAMessage) {
    click("MachineCalculate");
    // Data set 1 carries its torque only with more field than the regulator gives.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(". What to change: a smaller load torque Tmr (column 22"))
        << messages[0].toStdString();
    // The report says it too, rather than staying blank.
    const QString why = control<QPlainTextEdit>("OperatingPointText")->toPlainText();
    EXPECT_TRUE(why.startsWith("No operating point: the torque Tmr = -0,5")) << why.toStdString();
    EXPECT_TRUE(why.contains("What to change")) << why.toStdString();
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
    EXPECT_TRUE(control<QPlainTextEdit>("OperatingPointText")->toPlainText().startsWith("operating point\n"));
    // Every value with its unit and a decimal comma; the damper currents, zero at a steady
    // point but for rounding, as 0.
    const QString report = control<QPlainTextEdit>("OperatingPointText")->toPlainText();
    for (const char* line : {"\n  iD1    0 rel.\n", "\n  iQ1    0 rel.\n"})
        EXPECT_TRUE(report.contains(QString::fromLatin1(line))) << line << "\n" << report.toStdString();
    static const QRegularExpression withUnit(
        QStringLiteral("\n  (Id|If|w|delta|P|Q|U|uf) +-?[0-9][0-9,e+-]* (rel\\.|rad/s|rad \\()"));
    EXPECT_EQ(report.count(withUnit), 8) << report.toStdString();
    EXPECT_FALSE(report.contains(QRegularExpression(QStringLiteral("[0-9]\\.[0-9]")))) << report.toStdString();
}

TEST_F(AnalysisPagesTest, SteadyStartRunsFlatAndModesAreListed) {
    editCell(22, 1, "-0,1");
    control<QCheckBox>("StartFromOperatingPoint")->setChecked(true);
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const ResultTable& run = state.StoredResults;
    for (std::size_t row = 0; row <= 4000; ++row) ASSERT_NEAR(run(row, 10), run(0, 10), 1e-6) << row;

    click("ModesCalculate");
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    auto* modes = window->findChild<ModesPage*>("ModesPage");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->modeTable()->rowCount(), 8);
    EXPECT_EQ(modes->plane()->graphCount(), 2);
    EXPECT_EQ(modes->plane()->graph(1)->dataCount(), 2) << "the electromechanical pair";

    // The plane opens on the slow modes: the electromechanical pair well inside, the stator pair
    // near 314 1/s outside; it zooms and drags, and its legend names both kinds.
    QCustomPlot& plane = *modes->plane();
    const QCPRange imag = plane.yAxis->range();
    const double emImag = plane.graph(1)->dataMainValue(0);
    EXPECT_TRUE(imag.contains(emImag) && imag.contains(-emImag));
    EXPECT_GT(imag.upper, 1.5 * std::abs(emImag)) << "not squeezed against the edge";
    EXPECT_LT(imag.upper, 300.0);
    EXPECT_TRUE(plane.interactions().testFlag(QCP::iRangeZoom));
    EXPECT_TRUE(plane.interactions().testFlag(QCP::iRangeDrag));
    EXPECT_EQ(plane.legend->itemCount(), 2);
    modes->fitAllModes();
    EXPECT_GT(plane.yAxis->range().upper, 300.0);

    // The electromechanical mode is selected, its participation factors drawn as bars.
    QTableWidget& modeTable = *modes->modeTable();
    EXPECT_EQ(modeTable.horizontalHeaderItem(6)->text(), "dominant states");
    EXPECT_FALSE(modeTable.horizontalHeaderItem(3)->toolTip().isEmpty());
    ASSERT_EQ(modes->participationPlot()->plottableCount(), 1);
    EXPECT_GT(modes->participationPlot()->plottable(0)->interface1D()->dataCount(), 3);
    for (int r = 0; r < modeTable.rowCount(); ++r) {
        EXPECT_EQ(modeTable.item(r, 5)->text(), "stable");
        EXPECT_EQ(modeTable.item(r, 6)->toolTip(), modeTable.item(r, 6)->text());
        // The whole text is seen.
        EXPECT_GE(modeTable.columnWidth(6), modeTable.fontMetrics().horizontalAdvance(modeTable.item(r, 6)->text()));
    }

    // What the tables show can be copied as text.
    const QString text = TableText(modeTable, QLatin1Char(';'));
    EXPECT_TRUE(text.startsWith("real [1/s];imag [1/s];f [Hz];damping;tau [s];stability;dominant states\n"))
        << text.toStdString();
    EXPECT_EQ(text.count('\n'), modeTable.rowCount() + 1);
}

TEST(SmallSignalViewTest, SlowModesViewLeavesOutTheFastPairButKeepsTheOrigin) {
    SmallSignalModel linear;
    auto mode = [](double re, double im) {
        Mode m;
        m.eigenvalue = {re, im};
        return m;
    };
    linear.modes = {mode(-5, 314), mode(-0.8, 9), mode(-2, 0), mode(-40, 0)};
    linear.electromechanicalMode = 1;
    const std::array<double, 4> view = SlowModesView(linear);
    EXPECT_LT(view[0], -40.0);
    EXPECT_GT(view[1], 0.0);
    EXPECT_GT(view[3], 9.0);
    EXPECT_LT(view[3], 100.0);
    EXPECT_DOUBLE_EQ(view[2], -view[3]);
}

TEST_F(AnalysisPagesTest, ReferenceCurvesOfTheRunItselfShowNoDeviation) {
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
    for (int r = 0; r < 19; ++r) EXPECT_EQ(panel->deviationTable()->item(r, 3)->text(), "0");
    // Drawn are only the ticked If and U, each in the legend.
    int drawn = 0;
    for (int s = 1; s < 20; ++s) drawn += chart().referenceCurve(s)->visible() ? 1 : 0;
    EXPECT_EQ(drawn, 2);

    // A new run keeps the reference curves; removing them leaves the chart as it was.
    calculate();
    EXPECT_EQ(panel->referenceGraphCount(), 19);
    panel->removeCurves();
    EXPECT_EQ(chart().graphCount(), graphs);
    std::filesystem::remove(path);
}

// The page shows the analysis' judgement of each mode, not one of its own.
TEST(ModesPageStabilityTest, EachModeIsJudgedAsTheAnalysisJudgesIt) {
    ModesPage page;
    SmallSignalModel linear;
    struct Case {
        double sigma;
        bool unstable;
        const char* text;
    };
    // A growth slower than the analysis' threshold is a rounding of zero, however large the
    // fastest mode beside it.
    const Case cases[] = {{-3.0, false, "stable"},
                          {0.5 * UnstableRealPart, false, "limit"},
                          {-1000.0, false, "stable"},
                          {2 * UnstableRealPart, true, "UNSTABLE"},
                          {0.1, true, "UNSTABLE"}};
    for (const Case& c : cases) {
        Mode mode;
        mode.eigenvalue = {c.sigma, 0.0};
        mode.unstable = c.unstable;
        linear.modes.push_back(mode);
    }
    page.showModes(linear);
    for (int r = 0; r < static_cast<int>(std::size(cases)); ++r)
        EXPECT_TRUE(page.modeTable()->item(r, 5)->text().startsWith(cases[r].text))
            << cases[r].sigma << ": " << page.modeTable()->item(r, 5)->text().toStdString();
}

}  // namespace
}  // namespace gentrans::test
