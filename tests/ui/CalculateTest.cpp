// The Calculate command as the window runs it: settings from the controls, texts, plotting.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "charts/ChartInteraction.h"
#include "model/ParameterTable.h"
#include "model/ResultLayout.h"
#include "tests/ui/WindowFixture.h"

namespace gentrans::test {
namespace {

using CalcClickTest = WindowTest;

const QString WorkingText = "   Calculations have been being performed currently ......";
const QString ElapsedPrefix = "  Calculation Time (including chart drawing) = ";
const QString FailedPrefix = "  Calculation failed after ";

TEST_F(CalcClickTest, DefaultRunPlotsTheCheckedColumnsAndReportsTimes) {
    calculate();

    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(state.StoredResults.rowCount(), 5001u);
    EXPECT_NEAR(state.StoredResults(5000, 0), 5.0, 1e-9);
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), "no change");
    for (int s = 0; s < chart().seriesCount(); ++s) EXPECT_EQ(points(s), (s == 2 || s == 15) ? 5001u : 0u) << s;
    EXPECT_EQ(chart().seriesPoints(15).y(7), state.StoredResults(7, 15));
    EXPECT_TRUE(window->statusPanelText(1).startsWith(ElapsedPrefix));
    EXPECT_TRUE(window->statusPanelText(3).startsWith("  Start Time : "));
    EXPECT_TRUE(window->statusPanelText(2).isEmpty());

    // The linear preparation shows LD and the inverse of LD.
    EXPECT_EQ(control<QTableWidget>("SG1")->item(0, 0)->text(), "2,619");
    EXPECT_EQ(control<QTableWidget>("SG3")->item(0, 1)->text(), "-1,6453");
    EXPECT_EQ(control<QTableWidget>("SG2")->item(3, 3)->text(), "1");

    // A second run replaces the curves instead of adding to them.
    calculate();
    EXPECT_EQ(points(2), 5001u);
}

// The runs go on beside the window: it answers, shows their progress and can cancel them, and
// a cancelled command leaves the table, the state and the chart as they were.
TEST_F(CalcClickTest, ARunGoesOnInTheBackgroundWithProgressAndCancel) {
    control<QRadioButton>("RG1_2")->setChecked(true);
    control<QComboBox>("skok")->setCurrentIndex(2);  // 0,2 ms
    control<QDoubleSpinBox>("duration")->setValue(20);
    control<QCheckBox>("interval")->setChecked(true);
    control<QSpinBox>("CSpinEdit1")->setValue(37);
    const QString swept = gridText(37, 1);
    click("Calc");
    ASSERT_TRUE(window->calculationRunning());
    EXPECT_FALSE(control<QPushButton>("Calc")->isEnabled());
    auto* progress = control<QProgressBar>("CalculationProgress");
    EXPECT_TRUE(progress->isVisible());
    // A tab click takes effect at once.
    auto* pages = control<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() > 0; }, 20000)) << "no progress shown";
    ASSERT_TRUE(window->calculationRunning());
    click("CalculationCancel");
    waitForCalculation();
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(window->statusPanelText(1).startsWith("  Calculation cancelled after "))
        << window->statusPanelText(1).toStdString();
    EXPECT_EQ(state.StoredResults.rowCount(), 0u);
    EXPECT_EQ(gridText(37, 1), swept);
    EXPECT_EQ(points(15), 0u);
    EXPECT_TRUE(control<QPushButton>("Calc")->isEnabled());
    EXPECT_FALSE(progress->isVisible());

    // A value typed while a run goes on stays as typed; the run shows what it was started with.
    control<QCheckBox>("interval")->setChecked(false);
    control<QDoubleSpinBox>("duration")->setValue(1);
    click("Calc");
    editCell(31, 1, "0,5");
    waitForCalculation();
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(gridText(31, 1), "0,5");
    EXPECT_EQ(state.StoredResults.rowCount(), 5001u);
}

TEST_F(CalcClickTest, ClickOnTheBareWindowSurfaceCalculatesButNotOnAControlOrPage) {
    QWidget* surface = control<QWidget>("centralWidget");
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 805));  // beside Label5, under nothing
    waitForCalculation();
    // Label5 and a page are controls of their own.
    QTest::mouseClick(control<QWidget>("Label5"), Qt::LeftButton);
    QTest::mouseClick(control<QWidget>("TabSheet1"), Qt::LeftButton, {}, QPoint(5, 600));
    EXPECT_EQ(state.StoredResults.rowCount(), 0u);

    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(5, 5));
    waitForCalculation();
    EXPECT_EQ(state.StoredResults.rowCount(), 5001u);
    EXPECT_EQ(points(15), 5001u);
}

TEST_F(CalcClickTest, TextStillBeingTypedIntoTheGridIsWhatTheRunReads) {
    auto* view = control<QTableView>("Data");
    const QModelIndex lad = grid().index(1, 31);
    view->setCurrentIndex(lad);
    view->edit(lad);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(view->isAncestorOf(editor));
    QTest::keyClicks(editor, "2.5");

    // The bare surface takes no focus, so the editor would stay open without the handler.
    QTest::mouseClick(control<QWidget>("centralWidget"), Qt::LeftButton, {}, QPoint(5, 5));
    waitForCalculation();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "'2.5' is not a valid floating point value\nColumn \"Lad\" (number 31): use a decimal comma");
    EXPECT_EQ(gridText(31, 1), "2.5");
    EXPECT_EQ(view->currentIndex(), lad);
}

TEST_F(CalcClickTest, CircuitOnAGeneratorTableFailsInPreparationAndKeepsWhatItChanged) {
    calculate();  // a curve to be emptied by the failing run
    control<QRadioButton>("RG1_0")->setChecked(true);
    calculate();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'  DO_22' is not a valid floating point value\nColumn \"U\" (number 0)");
    EXPECT_EQ(control<QTableView>("Data")->currentIndex(), grid().index(1, 0));
    EXPECT_EQ(grid().columnCount(), 6);
    const char* rlcHeaders[] = {"  U=", "  R=", "  L=", "  C=", "  q0=", "  I0="};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(gridText(c, 0), rlcHeaders[c]) << c;
    // The failure came before the initial state, so the boxes keep their checks.
    EXPECT_FALSE(box(1)->isChecked());
    EXPECT_TRUE(box(15)->isChecked());
    EXPECT_EQ(points(2), 0u);
    EXPECT_EQ(points(15), 0u);
    EXPECT_TRUE(window->statusPanelText(1).startsWith(FailedPrefix)) << window->statusPanelText(1).toStdString();

    // The window stays usable: the generator brings the hidden columns back under its own headers.
    control<QRadioButton>("RG1_1")->setChecked(true);
    calculate();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(grid().columnCount(), 60);
    EXPECT_EQ(gridText(0, 0), "Name");
    EXPECT_EQ(gridText(6, 0), "fn");
    EXPECT_EQ(gridText(6, 1), "50");
}

TEST_F(CalcClickTest, CircuitRunChecksIdAndUnchecksUWhoseHandlersRunAtOnce) {
    calculate();  // 5001 rows of the generator, which CB1's handler must not mix into the circuit's
    const char* circuit[] = {"10", "1", "0,1", "0,001", "0", "0"};
    for (int c = 0; c < 6; ++c) editCell(c, 1, circuit[c]);
    control<QRadioButton>("RG1_0")->setChecked(true);
    EXPECT_EQ(points(2), 0u);  // a new problem type starts a clean chart
    calculate();

    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(box(1)->isChecked());
    EXPECT_FALSE(box(15)->isChecked());
    EXPECT_EQ(points(1), 5001u);
    EXPECT_EQ(points(15), 0u);
    EXPECT_EQ(chart().seriesPoints(1).y(200), state.StoredResults(200, 1));

    // Between runs of the circuit, CB1's handler draws the previous run as it always did.
    box(1)->setChecked(false);
    calculate();
    EXPECT_EQ(points(1), 5001u + 5001u);
}

TEST_F(CalcClickTest, SweepShowsEachChangeAndWritesTheBaseValueBack) {
    control<QSlider>("TrackBar2")->setValue(1);
    control<QCheckBox>("interval")->setChecked(true);
    QStringList shown;
    QObject::connect(control<QLineEdit>("Edit1"), &QLineEdit::textChanged,
                     [&shown](const QString& text) { shown << text; });
    calculate();

    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(shown, QStringList({"change = -25,00 %", "change = 0,00 %", "change = 25,00 %"}));
    EXPECT_EQ(gridText(37, 1), "0,06");
    EXPECT_DOUBLE_EQ(state.ParameterValues[37], 1.25 * 0.06);
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);
    EXPECT_EQ(points(2), 3u * 1001u);
    EXPECT_EQ(points(15), 3u * 1001u);
    EXPECT_EQ(points(20), 0u);
}

TEST_F(CalcClickTest, SweepRunsAreNamedAndShadedInTheLegendAndTheReadout) {
    control<QSlider>("TrackBar2")->setValue(1);
    control<QCheckBox>("interval")->setChecked(true);
    EXPECT_EQ(control<QLabel>("ParameterName")->text(), "= LD1");
    control<QSpinBox>("CSpinEdit1")->setValue(31);
    EXPECT_EQ(control<QLabel>("ParameterName")->text(), "= Lad");
    control<QSlider>("TrackBar1")->setValue(10);
    EXPECT_EQ(control<QLabel>("BandValue")->text(), "10 %");
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();

    // Each run by the value of the swept parameter (Lad = 2,48 in data set 1).
    const QStringList names = {"If, Lad = 2,232", "If, Lad = 2,48", "If, Lad = 2,728"};
    ASSERT_EQ(chart().curveGraphCount(2), 3);
    QSet<QRgb> colours;
    QSet<int> dashes;
    for (int c = 0; c < 3; ++c) {
        const QCPGraph* curve = chart().curveGraph(2, c);
        EXPECT_EQ(curve->name(), names[c]);
        colours.insert(curve->pen().color().rgb());
        dashes.insert(static_cast<int>(curve->pen().style()));
    }
    EXPECT_EQ(colours.size(), 3);
    EXPECT_EQ(dashes.size(), 3);

    // The legend lists the six drawn curves (If and U, three runs each), drawn as on the chart.
    control<QCheckBox>("Show_Legend")->setChecked(true);
    ASSERT_EQ(chart().legend->itemCount(), 6);
    for (int i = 0; i < chart().legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(chart().legend->item(i));
        ASSERT_NE(item, nullptr);
        EXPECT_GT(item->plottable()->interface1D()->dataCount(), 0);
    }

    chart().replot();
    const QCPGraph* lower = chart().curveGraph(2, 0);
    const QPointF pixel = lower->coordsToPixels(lower->dataMainKey(500), lower->dataMainValue(500));
    const QString readout = chart().findChild<ChartInteraction*>()->readout().textAt(pixel);
    // Whichever curve lies nearest, the readout names its run.
    const QRegularExpression named("^(If|U), Lad = (2,232|2,48|2,728): t = ");
    EXPECT_TRUE(named.match(readout).hasMatch()) << readout.toStdString();
}

TEST_F(CalcClickTest, ShowBothCurvesKeepsEarlierCurvesLighterAndNamedAsEarlier) {
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    const QColor before = chart().curveGraph(15, 0)->pen().color();
    control<QCheckBox>("Both_curves")->setChecked(true);
    calculate();
    const QCPGraph* kept = chart().curveGraph(15, 0);
    EXPECT_EQ(kept->name(), "U, earlier");
    EXPECT_GT(kept->pen().color().lightness(), before.lightness());
    EXPECT_EQ(chart().curveGraph(20, 0)->name(), "for comparison");
}

TEST_F(CalcClickTest, ShowBothCurvesKeepsEarlierCurvesAndComparesTheFieldCurrent) {
    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    control<QCheckBox>("Both_curves")->setChecked(true);

    calculate();  // single run: only the comparison series grows
    EXPECT_EQ(points(2), 1001u);
    EXPECT_EQ(points(15), 1001u);
    EXPECT_EQ(points(20), 1001u);
    calculate();
    EXPECT_EQ(points(20), 2u * 1001u);

    control<QCheckBox>("interval")->setChecked(true);
    calculate();  // sweep: every checked column but "If" per step, then the last "If"
    EXPECT_EQ(points(2), 1001u);
    EXPECT_EQ(points(15), 4u * 1001u);
    EXPECT_EQ(points(20), 3u * 1001u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(CalcClickTest, ParameterNumberBeyondTheTableOnlyStopsTheSweep) {
    control<QSlider>("TrackBar2")->setValue(1);
    control<QSpinBox>("CSpinEdit1")->setValue(100);
    calculate();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);

    control<QCheckBox>("interval")->setChecked(true);
    calculate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Parameter 100 cannot be varied for this problem type");
}

TEST_F(CalcClickTest, ZeroDurationFailsAndThePanelSaysTheRunHasEnded) {
    control<QSlider>("TrackBar2")->setValue(0);
    calculate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid floating point operation\nBefore the first step (t = 0)");
    EXPECT_TRUE(window->statusPanelText(1).startsWith(FailedPrefix));
    EXPECT_NE(window->statusPanelText(1), WorkingText);
    EXPECT_EQ(state.StoredResults.rowCount(), 0u);

    control<QSlider>("TrackBar2")->setValue(1);
    calculate();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);
}

// A run that diverges says when, and which variable went first; the legend it asked for does
// not stay behind as an empty box.
TEST_F(CalcClickTest, AFloatingPointFailureNamesItsTimeAndVariable) {
    control<QCheckBox>("Show_Legend")->setChecked(true);
    editCell(56, 1, "0");  // Tw2
    calculate();
    ASSERT_EQ(messages.size(), 1u);
    static const QRegularExpression named(QStringLiteral(
        "^Invalid floating point operation\nAt t = 0,001 s, where (\\w+) became infinite or not a number$"));
    const QRegularExpressionMatch match = named.match(messages[0]);
    ASSERT_TRUE(match.hasMatch()) << messages[0].toStdString();
    EXPECT_NE(ResultColumn(match.captured(1).toStdString()), -1) << match.captured(1).toStdString();
    EXPECT_FALSE(chart().legend->visible());
}

TEST_F(CalcClickTest, StepAndSchemeComeFromTheirChoices) {
    control<QSlider>("TrackBar2")->setValue(1);
    auto* step = control<QComboBox>("skok");
    step->setCurrentIndex(2);
    calculate();
    EXPECT_EQ(state.StoredResults.rowCount(), 5001u);
    step->setCurrentIndex(1);
    calculate();
    EXPECT_EQ(state.StoredResults.rowCount(), 2001u);
    step->setCurrentIndex(0);
    calculate();
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);

    auto* scheme = control<QComboBox>("ComboBox1");
    scheme->setCurrentIndex(0);
    EXPECT_EQ(window->integrationScheme(), IntegrationScheme::FourStage);
    scheme->setCurrentIndex(1);
    EXPECT_EQ(window->integrationScheme(), IntegrationScheme::SixStage);
}

// A typed text once showed one step and ran another: the boxes offer only their items.
TEST_F(CalcClickTest, ChoiceBoxesOfferOnlyTheirItems) {
    for (const char* name : {"skok", "ComboBox1", "ComboBox2", "ComboBox3"}) {
        auto* choice = control<QComboBox>(name);
        EXPECT_FALSE(choice->isEditable()) << name;
        EXPECT_EQ(choice->lineEdit(), nullptr) << name;
        EXPECT_GE(choice->currentIndex(), 0) << name;
    }
}

TEST_F(CalcClickTest, DurationTakesFractionsAndTheBarFollows) {
    auto* seconds = control<QDoubleSpinBox>("duration");
    auto* bar = control<QSlider>("TrackBar2");
    seconds->setValue(0.1);
    EXPECT_EQ(bar->value(), 0);
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(state.StoredResults.rowCount(), 101u);
    EXPECT_EQ(seconds->text(), "0,10 s");

    bar->setValue(3);  // dragging the bar writes whole seconds
    EXPECT_DOUBLE_EQ(seconds->value(), 3.0);
    EXPECT_EQ(bar->toolTip(), "3 seconds");
    seconds->setValue(7.6);
    EXPECT_EQ(bar->value(), 8);
    EXPECT_DOUBLE_EQ(seconds->value(), 7.6);
}

// A step too coarse for the model is said on the chart and in the status; the default run is silent.
TEST_F(CalcClickTest, StepTooCoarseForTheModelIsNotedOnTheChartAndInTheStatus) {
    calculate();
    EXPECT_TRUE(chart().note().isEmpty()) << chart().note().toStdString();
    EXPECT_TRUE(window->statusPanelText(0).isEmpty());

    auto* sets = control<QComboBox>("ComboBox3");
    sets->setCurrentIndex(1);
    emit sets->activated(1);
    control<QRadioButton>("RG1_2")->setChecked(true);
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(chart().note().contains("the step 1 ms does not resolve this model")) << chart().note().toStdString();
    // Said whole: a short mark in its own panel with the advice as its tooltip, every panel's
    // text within its panel.
    auto* mark = control<QLabel>("StatusPanel0");
    EXPECT_EQ(mark->text().trimmed(), "step too coarse");
    EXPECT_EQ(mark->toolTip(), chart().note());
    for (QLabel* panel : {mark, control<QLabel>("StatusPanel1")})
        EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
            << panel->text().toStdString();
}

}  // namespace
}  // namespace gentrans::test
