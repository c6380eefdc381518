// The page "Test bench": each panel shows what its analysis computes, and the fit writes into
// the table only when asked, undoably.
#include <qcustomplot.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUndoStack>

#include <filesystem>

#include "analysis/FrequencyResponse.h"
#include "analysis/Identification.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OpenCircuitCharacteristic.h"
#include "analysis/ShortCircuitTest.h"
#include "core/AtomicFile.h"
#include "model/CsvText.h"
#include "model/NumberText.h"
#include "tests/ui/WindowFixture.h"
#include "ui/FitPanel.h"
#include "ui/FrequencyResponsePanel.h"
#include "ui/OpenCircuitPanel.h"
#include "ui/ShortCircuitPanel.h"
#include "ui/ShownNumber.h"
#include "ui/TestBenchPage.h"

namespace gentrans::test {
namespace {

// Reaches the panels of the page and waits for those that work in the background. The tests
// compare what a panel shows with the same analysis called directly on the shared table, so they
// check the display and the wiring and not the numbers of the analysis itself.
class TestBenchPageTest : public WindowTest {
protected:
    TestBenchPage& page() const { return *control<TestBenchPage>("TestBenchPage"); }

    template <typename Panel>
    void waitFor(const Panel& panel) {
        // qWaitFor() keeps the event loop running, so that the end of the work can be delivered to
        // the panel; a plain sleep would not do. The limit is five minutes. A failed ASSERT leaves
        // just this helper, and the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.busy(); }, 300000));
    }

    QString cellText(const QTableWidget& shown, int row, int column) const {
        // A cell that was never filled has no item. It reads as an empty text, so a missing cell
        // fails a comparison instead of crashing the test.
        const QTableWidgetItem* item = shown.item(row, column);
        return item != nullptr ? item->text() : QString();
    }
};

TEST_F(TestBenchPageTest, FollowsTheAnalysisPages) {
    auto* pages = control<QTabWidget>("PageControl1");
    QStringList names;
    for (int k = 0; k < pages->count(); ++k) names << pages->tabText(k);
    // indexOf() returns -1 for a name that is not there, so the check also fails when the page is
    // missing altogether.
    EXPECT_GT(names.indexOf("Test bench"), names.indexOf("Modes")) << names.join(", ").toStdString();
}

// The window's default settings are those of a default RunSettings: linear generator, six
// stages, 1 ms, 5 s.
TEST_F(TestBenchPageTest, ShortCircuitShowsTheTestsNumbers) {
    ShortCircuitPanel& panel = page().shortCircuit();
    EXPECT_FALSE(panel.currentsPlot()->legend->visible()) << "no empty legend box before a run";
    panel.runButton()->click();
    EXPECT_FALSE(panel.runButton()->isEnabled()) << "runs off the GUI thread";
    waitFor(panel);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(panel.runButton()->isEnabled());

    const RunSettings settings;
    // The reference run uses the table the window uses, with default settings, so it must give
    // what the panel calculated. The results can then be compared as shown text, without a
    // tolerance.
    const ShortCircuitTestResult expected = RunShortCircuitTest(table, settings, settings.duration);
    const std::vector<ShortCircuitRow> rows = ShortCircuitRows(expected);
    const QTableWidget& shown = *panel.parameterTable();
    // The number of rows is asserted first, because the loop uses the row of the table as an index
    // into the expected rows.
    ASSERT_EQ(shown.rowCount(), static_cast<int>(rows.size()));
    for (int r = 0; r < shown.rowCount(); ++r) {
        const ShortCircuitRow& row = rows[static_cast<std::size_t>(r)];
        EXPECT_EQ(cellText(shown, r, 0), QString::fromStdString(row.name));
        EXPECT_EQ(cellText(shown, r, 2), ShownNumber(row.test)) << row.name;
        EXPECT_EQ(cellText(shown, r, 3), ShownNumber(row.exact)) << row.name;
    }
    EXPECT_TRUE(panel.fitLabel()->text().contains(ShownNumber(expected.fitted.acResidual)));
    ASSERT_EQ(panel.currentsPlot()->graphCount(), 3);
    EXPECT_TRUE(panel.currentsPlot()->legend->visible());
    EXPECT_EQ(panel.currentsPlot()->graph(0)->dataCount(), static_cast<int>(expected.currents.time.size()));
    // The phases can be told apart: thin lines of three colours over the first cycles, the rest
    // a double click away.
    QCustomPlot& currents = *panel.currentsPlot();
    EXPECT_NE(currents.graph(0)->pen().color(), currents.graph(1)->pen().color());
    EXPECT_NE(currents.graph(1)->pen().color(), currents.graph(2)->pen().color());
    EXPECT_LE(currents.graph(0)->pen().widthF(), 1.0);
    // The axis covers at most a quarter of a second although the graph holds the whole recording.
    // The next check makes sure that the view really ends before the data does.
    EXPECT_LE(currents.xAxis->range().size(), 0.25);
    EXPECT_LT(currents.xAxis->range().upper, expected.currents.time.back());
    EXPECT_EQ(panel.envelopePlot()->graphCount(), 4);
    EXPECT_EQ(panel.envelopePlot()->graph(0)->dataCount(), static_cast<int>(expected.envelopes.time.size()));

    // A test cancelled: the last one's numbers stay, the panel says so.
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
    // click() returns while the test runs in the background, so the panel is still busy when
    // cancel is pressed on the following lines. No events are processed in between.
    panel.runButton()->click();
    EXPECT_TRUE(panel.cancelButton()->isEnabled());
    panel.cancelButton()->click();
    waitFor(panel);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(panel.fitLabel()->text(), "The short-circuit test was cancelled");
    // rows comes from the first, completed run. That it still matches shows that cancelling did
    // not clear or overwrite the table.
    EXPECT_EQ(cellText(shown, 0, 2), ShownNumber(rows[0].test));
    EXPECT_FALSE(panel.cancelButton()->isEnabled());
}

TEST_F(TestBenchPageTest, FrequencyResponsePlotsTheGridOnALogarithmicAxis) {
    FrequencyResponsePanel& panel = page().frequencyResponse();
    panel.calculateButton()->click();
    // There is no wait here, unlike for the short circuit: the result is checked directly after
    // the click, so the panel must have finished by the time click() returns.
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const std::vector<double> grid = LogFrequencyGrid(0.001, 1000, 10);
    const FrequencyResponse expected = StandstillFrequencyResponse(ModelEvaluation(table, RunSettings{}), grid);
    for (QCustomPlot* plot : {panel.magnitudePlot(), panel.phasePlot()}) {
        EXPECT_EQ(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);
        ASSERT_EQ(plot->graphCount(), 3);
        for (int g = 0; g < 3; ++g) {
            const QCPGraph& graph = *plot->graph(g);
            ASSERT_EQ(graph.dataCount(), static_cast<int>(grid.size()));
            // The keys are compared for equality and not within a tolerance, because the panel
            // must use this very grid and pass its values on unchanged.
            EXPECT_EQ(graph.dataMainKey(0), grid.front());
            EXPECT_EQ(graph.dataMainKey(graph.dataCount() - 1), grid.back());
        }
    }
    EXPECT_EQ(panel.magnitudePlot()->graph(0)->dataMainValue(0), MagnitudeOf(expected.Ld.front()));
    // The first point of one plot and an inner point of the other are sampled, with a different
    // curve each time, so swapped curves or shifted indices would show.
    EXPECT_EQ(panel.phasePlot()->graph(2)->dataMainValue(30), PhaseDegreesOf(expected.sG[30]));

    // The decades read as numbers in one style, on either side of 1.
    QCustomPlot& plot = *panel.magnitudePlot();
    plot.xAxis->setRange(0.01, 1000);
    // The tick labels are made during a replot. Without it the list would still belong to the
    // range before setRange().
    plot.replot();
    const QList<QString> labels = plot.xAxis->tickVectorLabels();
    for (const char* label : {"0,01", "0,1", "1", "10", "100", "1000"})
        EXPECT_TRUE(labels.contains(label)) << label << " not in " << QStringList(labels).join(' ').toStdString();
    for (const QString& label : labels) EXPECT_FALSE(label.contains('E') || label.contains('e')) << label.toStdString();
}

TEST_F(TestBenchPageTest, OpenCircuitFitGivesLadBackAndRefusesInconsistentPoints) {
    OpenCircuitPanel& panel = page().openCircuit();
    // One input of points and its expected outcome. Empty rows stand for the model's own points,
    // and an empty message for a fit that succeeds. In the last case the blank second row is
    // skipped, so the bad text is point 2 but stands in row 3, and the message gives both.
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> rows;
        QString message;  // empty: the fit succeeds
    };
    // clang-format off
    const Case cases[] = {
        {"the model's own points", {}, {}},
        {"If falls",       {{"0,5", "0,7"}, {"0,4", "0,8"}}, "Open-circuit point 2: If and U must increase from point to point"},
        {"U falls",        {{"0,5", "0,7"}, {"0,6", "0,6"}}, "Open-circuit point 2: If and U must increase from point to point"},
        {"negative",       {{"-0,1", "0,2"}, {"0,6", "0,6"}}, "Open-circuit point 1: If and U must not be negative"},
        {"one point",      {{"0,5", "0,7"}}, "The open-circuit fit needs at least 2 points (If, U), not 1"},
        {"not a number",   {{"0,5", "0,7"}, {"", ""}, {"x", "0,9"}}, "Open-circuit point 2 (row 3): If 'x' is not a number"},
    };
    // clang-format on
    std::vector<std::pair<QString, QString>> own;
    // The points come from the model itself, so the fit has to return the Lad they were made with.
    // FormatRoundTrip() gives text that reads back as the same number, so typing the points in
    // adds no rounding.
    for (const OpenCircuitPoint& p : ModelOpenCircuitCharacteristic(ModelEvaluation(table, RunSettings{}), 3).points)
        own.emplace_back(QString::fromStdString(FormatRoundTrip(p.If)), QString::fromStdString(FormatRoundTrip(p.U)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the count of one message below belongs to this case
        // alone.
        messages.clear();
        QTableWidget& points = *panel.pointTable();
        // The rows of the case before must go, or a longer input would leave points behind a
        // shorter one. clearContents() removes the items and keeps the rows, so setItem() has
        // places to fill.
        points.clearContents();
        const auto& rows = c.rows.empty() ? own : c.rows;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            // The table takes ownership of the items, so they are not deleted here.
            points.setItem(r, 0, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].first));
            points.setItem(r, 1, new QTableWidgetItem(rows[static_cast<std::size_t>(r)].second));
        }
        panel.fitButton()->click();
        if (c.message.isEmpty()) {
            ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
            EXPECT_TRUE(panel.resultLabel()->text().contains("Lad = 2,48 fitted to 3 points"))
                << panel.resultLabel()->text().toStdString();
            EXPECT_EQ(panel.plot()->graphCount(), 3) << "model, fit and points";
        } else {
            // Exactly one message: the fit stops at the first point it refuses. In the case where
            // If falls, 0,5 is followed by 0,4, so point 2 is named.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
        }
    }
    EXPECT_EQ(gridText(31, 1), "2,48") << "the fit writes nothing";
}

TEST_F(TestBenchPageTest, FitWritesOnlyOnTheButtonAndUndoRestores) {
    // A recording of the short-circuit test made from the table; the fit starts from Rf and RD1
    // 15 % off.
    RunSettings settings;
    // The recording is made before the table is edited, so it holds the behaviour of the original
    // values. Swapping the order would leave the fit nothing to find.
    const ResultTable run = RunRecordingScenario(table, settings, false, true, 4.6);
    const auto path = (std::filesystem::temp_directory_path() / "gentrans-ui-bench-recording.csv").string();
    CsvText csv(false);
    csv.appendRun(run, std::nullopt);
    WriteFileAtomically(path, csv.text());
    // 0,001128 * 1,15 = 0,0012972 for Rf, and 0,0004046 * 0,85 = 0,00034391 for RD1. The fit has
    // to find its way back from these to the original values.
    editCell(36, 1, "0,0012972");
    editCell(38, 1, "0,00034391");

    FitPanel& panel = page().fit();
    auto check = [&](const QString& name) {
        // The name must match exactly, since one parameter name can be part of another, and one
        // match is demanded before the item is used.
        const QList<QListWidgetItem*> found = panel.parameterList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        found[0]->setCheckState(Qt::Checked);
    };
    check("Rf");
    // Four clicks follow, each refused for a different reason: too few parameters, no recording,
    // events in a scenario that has its own short, and an event that cannot be read. Each cause is
    // removed before the next click, and the messages add up from one to four until they are
    // cleared.
    panel.fitButton()->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Check 2 to 6 parameters to fit, not 1");
    check("RD1");
    panel.fitButton()->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Choose the recording to fit (Recording ...)");
    dialogs->referenceCurvesAnswer = QString::fromStdString(path);
    panel.recordingButton()->click();
    // The line beginning with # is a comment. The event below it is well formed, so the refusal is
    // due to the scenario and not to the text.
    panel.eventText()->setPlainText("# the short\n4:us=0");
    panel.scenarioBox()->setCurrentIndex(FitPanel::ShortCircuitTest);
    panel.fitButton()->click();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "The short-circuit scenario makes its own short at 4 s: remove the events");
    // The last character is the letter O and not a zero, so the value cannot be read as a number.
    panel.eventText()->setPlainText("4:us=O");
    panel.scenarioBox()->setCurrentIndex(FitPanel::EventsFromModelStart);
    panel.fitButton()->click();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_TRUE(messages[3].startsWith("Events, line 1: Event '4:us=O'")) << messages[3].toStdString();
    messages.clear();

    // The short-circuit scenario accepts no events, so the box is emptied before the fit that is
    // meant to run.
    panel.eventText()->clear();
    panel.scenarioBox()->setCurrentIndex(FitPanel::ShortCircuitTest);
    EXPECT_FALSE(panel.writeButton()->isEnabled());
    panel.fitButton()->click();
    waitFor(panel);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const QTableWidget& results = *panel.resultTable();
    ASSERT_EQ(results.rowCount(), 2);
    EXPECT_EQ(cellText(results, 0, 0), "Rf");
    EXPECT_EQ(cellText(results, 0, 2), "0,0012972");
    // Column 2 shows the value the fit started from and column 3 the fitted one, which is back at
    // the number the recording was made with.
    EXPECT_EQ(cellText(results, 0, 3), "0,001128");
    EXPECT_EQ(cellText(results, 1, 3), "0,0004046");
    EXPECT_EQ(panel.correlationTable()->rowCount(), 2);
    EXPECT_TRUE(panel.summaryLabel()->text().startsWith("RMSE before ")) << panel.summaryLabel()->text().toStdString();
    EXPECT_EQ(gridText(36, 1), "0,0012972") << "nothing written before the button";
    EXPECT_EQ(gridText(38, 1), "0,00034391");

    // Counted before writing, because the two edits above are steps as well. Both fitted values
    // must go in as one further step, which is why a single undo below restores the pair.
    const int steps = window->parameterHistory().count();
    ASSERT_TRUE(panel.writeButton()->isEnabled());
    panel.writeButton()->click();
    EXPECT_EQ(window->parameterHistory().count(), steps + 1);
    // The table gets the fitted number itself, which need not equal the original to the last
    // digit. One part in a million is allowed.
    EXPECT_NEAR(ParseNumber(gridText(36, 1).toStdString()), 0.001128, 1e-6 * 0.001128);
    EXPECT_NEAR(ParseNumber(gridText(38, 1).toStdString()), 0.0004046, 1e-6 * 0.0004046);
    EXPECT_FALSE(panel.writeButton()->isEnabled());
    window->parameterHistory().undo();
    EXPECT_EQ(gridText(36, 1), "0,0012972");
    EXPECT_EQ(gridText(38, 1), "0,00034391");

    // A fit cancelled by its button, and one by closing the window: the last fit's numbers stay
    // shown, nothing to write, the table as it was.
    for (const bool closing : {false, true}) {
        // The parameters, the recording and the scenario are still set from the successful fit,
        // and the undo has put the starting values back, so the same fit starts again. The pass
        // that closes the window comes last.
        panel.fitButton()->click();
        ASSERT_TRUE(panel.busy());
        ASSERT_TRUE(panel.cancelButton()->isEnabled());
        if (closing) {
            // The starting values typed in above are unsaved edits, so closing asks about them.
            // With the answer Discard close() goes through, and the running fit has to be
            // cancelled by the closing itself.
            closePrompt->answer = UnsavedEditsPrompt::Answer::Discard;
            EXPECT_TRUE(window->close());
        } else {
            panel.cancelButton()->click();
        }
        waitFor(panel);
        ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_EQ(panel.summaryLabel()->text(), "The fit was cancelled");
        // The results table still holds the numbers of the completed fit, while the button stays
        // disabled, so they cannot be written after a cancelled one.
        EXPECT_EQ(cellText(results, 0, 3), "0,001128");
        EXPECT_FALSE(panel.writeButton()->isEnabled());
        EXPECT_FALSE(panel.cancelButton()->isEnabled());
        EXPECT_EQ(gridText(36, 1), "0,0012972");
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace gentrans::test
