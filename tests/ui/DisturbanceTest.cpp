// The "Disturbance" page: the events it builds and refuses, their runs, the marks on the result
// chart and the critical clearing time.
#include <qcustomplot.h>

#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

#include "core/Error.h"
#include "model/CriticalClearingTime.h"
#include "model/PoleSlip.h"
#include "tests/ui/WindowFixture.h"
#include "ui/DisturbanceEvents.h"
#include "ui/DisturbancePanel.h"
#include "ui/ShownNumber.h"

namespace gentrans::test {
namespace {

// Follows a disturbance from the page's fields to its effect: a DisturbanceChoice becomes a
// time-ordered EventList, calculate() runs it into state.StoredResults, and the panel marks faults
// and pole slips on the chart. The first tests call the event functions directly, the later ones
// work the page's controls in a window. Expected refusals, slips and clearing times are mostly
// taken from the model's own functions, so page and model cannot drift apart unnoticed. The
// clearing time search runs beside the window, so its tests wait with the event loop running.
std::vector<std::string> textsOf(const EventList& events) {
    std::vector<std::string> texts;
    for (const Event& event : events) texts.push_back(event.text);
    return texts;
}

// The scenario's own refusal of the texts, for comparing with what the page says.
std::string scenarioRefusal(const std::vector<std::string>& texts) {
    try {
        // Called only for the exception it may throw; the parsed events are dropped. The
        // "accepted" below lets a caller notice that a text meant to be bad was taken.
        ParseEvents(texts);
    } catch (const Error& error) {
        return error.message();
    }
    return "accepted";
}

TEST(DisturbanceEventsTest, FieldsAndTypedEventsGoInTimeOrder) {
    DisturbanceChoice choice;
    EXPECT_TRUE(DisturbanceEvents(choice).empty()) << "nothing chosen: the built-in collapse";
    choice.more = {"", "  "};
    EXPECT_TRUE(DisturbanceEvents(choice).empty()) << "blank rows are no events";

    // Start, duration and residual: the fault gives two events, the drop 0.5:us=0.2 and the
    // clearing at 0.5 + 0.12, 0.62:us=1.
    choice.fault = DisturbanceChoice::Fault{0.5, 0.12, 0.2};
    choice.torque = DisturbanceChoice::Step{2, -0.4};
    choice.reference = DisturbanceChoice::Step{0.25, 1.05};
    // Two of these share a time with an event from the fields, and the expected order puts the
    // field's event first: 0.62:us=1 before the typed 0,62 ramp, 2:tmr=-0.4 before 2:open. Typed
    // texts keep their decimal comma.
    choice.more = {"0,62:us=ramp:1:0,5", "", "2:open", "3:field=hold"};
    EXPECT_EQ(textsOf(DisturbanceEvents(choice)),
              (std::vector<std::string>{"0.25:uref=1.05", "0.5:us=0.2", "0.62:us=1", "0,62:us=ramp:1:0,5", "2:tmr=-0.4",
                                        "2:open", "3:field=hold"}));
    const EventList events = DisturbanceEvents(choice);
    EXPECT_EQ(events[1].kind, EventKind::Voltage);
    EXPECT_EQ(events[1].value, 0.2);
    // Written as the same sum because the comparison is exact; the literal 0.62 could differ in
    // the last bit.
    EXPECT_EQ(events[2].time, 0.5 + 0.12);
}

TEST(DisturbanceEventsTest, TypedEventsAreRefusedWithTheScenariosMessage) {
    // The last case holds two events that are fine singly but out of time order.
    const std::vector<std::vector<std::string>> bad = {
        {"1:us=-1"}, {"2:foo=1"}, {"-1:open"}, {"1 us=0"}, {"1:us=file:/no/such/profile.csv"}, {"2:open", "1:us=0"},
    };
    for (const std::vector<std::string>& texts : bad) {
        DisturbanceChoice choice;
        // A fault is chosen as well, yet the message must be the one for the typed texts alone.
        // Sorting all events together before the check would put "2:open", "1:us=0" in order and
        // hide the mistake.
        choice.fault = DisturbanceChoice::Fault{};
        choice.more = texts;
        const std::string expected = scenarioRefusal(texts);
        // Guards the table: a text the scenario accepts would leave nothing to compare.
        ASSERT_NE(expected, "accepted") << texts[0];
        try {
            DisturbanceEvents(choice);
            ADD_FAILURE() << texts[0] << " accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), expected);
        }
    }
}

TEST(DisturbanceEventsTest, FaultIntervalsRunFromTheDropToItsClearing) {
    struct Case {
        std::vector<std::string> events;
        std::vector<std::pair<double, double>> intervals;
    };
    // The run ends at 5 s. A ramp counts as fault until it is over, 1.2 + 0.5 = 1.7, and a drop
    // without recovery lasts to the end, so "4:us=0" gives 4 to 5. Torque steps and "open" make no
    // interval.
    const Case cases[] = {
        {{"1:us=0", "1.2:us=1"}, {{1, 1.2}}},
        {{"1:us=0", "1.1:us=0.5", "1.3:us=1"}, {{1, 1.3}}},               // a deeper, then a shallower fault
        {{"1:us=0", "1.2:us=ramp:1:0.5"}, {{1, 1.7}}},                    // recovery to the ramp's end
        {{"1:us=0", "2:tmr=0", "3:us=1", "4:us=0.1"}, {{1, 3}, {4, 5}}},  // open to the run's end
        {{"1:tmr=0", "2:open"}, {}},
        {{"4:us=0"}, {{4, 5}}},
    };
    for (const Case& c : cases) {
        // Copied into pairs, which can be compared with ==.
        std::vector<std::pair<double, double>> found;
        for (const TimeInterval& interval : FaultIntervals(ParseEvents(c.events), 5.0))
            found.emplace_back(interval.from, interval.to);
        EXPECT_EQ(found, c.intervals) << c.events.front();
    }
    EXPECT_EQ(PoleSlipText(1.2345), "pole slip at t = 1,2345 s");
}

class DisturbancePageTest : public WindowTest {
protected:
    DisturbancePanel& panel() const { return *control<DisturbancePanel>("DisturbancePage"); }
    QTableWidget& eventTable() const { return *control<QTableWidget>("EventTable"); }
    // Typed into a new row as a user does, on the page shown; then back to the charts.
    void typeEvent(const QString& text) {
        auto* pages = control<QTabWidget>("PageControl1");
        // The page has to be the one shown: the new row's editor is found through the keyboard
        // focus, which a widget on a hidden page does not get.
        pages->setCurrentWidget(&panel());
        click("AddEvent");
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        // Return commits the editor's text to the table's item; the check at the end reads it from
        // there.
        QTest::keyClick(editor, Qt::Key_Return);
        pages->setCurrentIndex(0);
        QTableWidget& events = eventTable();
        EXPECT_EQ(events.item(events.rowCount() - 1, 0)->text(), text);
    }
    // The fields take a duration, not an end: setFault(1, 1, 0) is a fault from 1 s to 2 s.
    void setFault(double start, double duration, double residual) {
        control<QGroupBox>("FaultGroup")->setChecked(true);
        control<QDoubleSpinBox>("FaultStart")->setValue(start);
        control<QDoubleSpinBox>("FaultDuration")->setValue(duration);
        control<QDoubleSpinBox>("FaultResidual")->setValue(residual);
    }
    // A copy, because the next calculate() replaces the stored results. It reads all rows through
    // the pointer to the first, so the table must keep its rows one after another without gaps.
    std::vector<double> runCopy() const {
        const ResultTable& r = state.StoredResults;
        return std::vector<double>(r.row(0), r.row(0) + r.rowCount() * r.columnCount());
    }
};

TEST_F(DisturbancePageTest, AnEmptyPageRunsTheBuiltInCollapseBitForBit) {
    auto* pages = control<QTabWidget>("PageControl1");
    EXPECT_GE(pages->indexOf(&panel()), 0);
    EXPECT_TRUE(control<QLabel>("EventsInEffect")->text().startsWith("No event"));
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const std::vector<double> builtIn = runCopy();
    // The built-in collapse is not shaded; the same collapse typed as an event is, as the check
    // for one shade further down shows.
    EXPECT_TRUE(panel().marks().faultShades().empty());
    EXPECT_TRUE(panel().marks().slipLines().empty());

    // The collapse written as an event is the same run; the fault group ticked and unticked
    // leaves nothing behind.
    typeEvent("4:us=0");
    EXPECT_EQ(control<QLabel>("EventsInEffect")->text(), "The runs take: 4:us=0");
    calculate();
    // Must stop the test on a difference: memcmp below reads builtIn.size() values from both
    // copies.
    ASSERT_EQ(runCopy().size(), builtIn.size());
    // Compares the bits, so even 0.0 against -0.0 would count as a difference.
    EXPECT_EQ(std::memcmp(runCopy().data(), builtIn.data(), builtIn.size() * sizeof(double)), 0);
    EXPECT_EQ(panel().marks().faultShades().size(), 1u);
    // Removes the typed event, so that only the fault group could still leave something behind.
    eventTable().setRowCount(0);
    control<QGroupBox>("FaultGroup")->setChecked(true);
    control<QGroupBox>("FaultGroup")->setChecked(false);
    calculate();
    ASSERT_EQ(runCopy().size(), builtIn.size());
    EXPECT_EQ(std::memcmp(runCopy().data(), builtIn.data(), builtIn.size() * sizeof(double)), 0);
    EXPECT_TRUE(panel().marks().faultShades().empty());
}

TEST_F(DisturbancePageTest, ABadEventStopsTheRunWithTheScenariosMessageAndIsSelected) {
    typeEvent("0,5:us=0");
    typeEvent("1:us=-1");
    EXPECT_EQ(eventTable().item(1, 0)->toolTip().toStdString(), scenarioRefusal({"1:us=-1"}));
    EXPECT_EQ(control<QLabel>("EventsInEffect")->text().toStdString(), scenarioRefusal({"1:us=-1"}));
    // Moves the selection to the good row first; otherwise row 1 might be current already and the
    // check after the run would prove nothing.
    eventTable().setCurrentCell(0, 0);
    calculate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].toStdString(), scenarioRefusal({"1:us=-1"}));
    EXPECT_EQ(eventTable().currentRow(), 1);
    // The refusal comes before any result is stored.
    EXPECT_EQ(state.StoredResults.rowCount(), 0u);

    // Out of time order: the scenario's message too.
    eventTable().item(1, 0)->setText("0,2:us=1");
    calculate();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].toStdString(), scenarioRefusal({"0,5:us=0", "0,2:us=1"}));
}

TEST_F(DisturbancePageTest, AFaultIsShadedAndItsPoleSlipMarked) {
    control<QCheckBox>("Show_Legend")->setChecked(true);
    box(10)->setChecked(true);
    setFault(1, 1, 0);
    calculate();
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    const auto& shades = panel().marks().faultShades();
    ASSERT_EQ(shades.size(), 1u);
    // The shade spans the fault on the time axis: from its start, 1, to its clearing, 1 + 1 = 2.
    EXPECT_EQ(shades[0]->topLeft->key(), 1.0);
    EXPECT_EQ(shades[0]->bottomRight->key(), 2.0);
    // Searched from the fault's start, on the same stored results that the page has marked.
    const std::optional<double> slip = FirstPoleSlip(state.StoredResults, 1.0);
    ASSERT_TRUE(slip) << "a fault of a second throws the machine out of step";
    ASSERT_EQ(panel().marks().slipLines().size(), 1u);
    EXPECT_EQ(panel().marks().slipLines()[0]->point1->key(), *slip);
    EXPECT_EQ(panel().marks().slipLabels()[0]->text(), PoleSlipText(*slip));
    EXPECT_EQ(control<QLabel>("PoleSlipResult")->text(), PoleSlipText(*slip));
    EXPECT_TRUE(control<QLabel>("PoleSlipResult")->text().startsWith("pole slip at t = "));

    // A short fault keeps it in step: nothing marked but the fault.
    control<QDoubleSpinBox>("FaultDuration")->setValue(0.02);
    calculate();
    EXPECT_EQ(panel().marks().faultShades().size(), 1u);
    EXPECT_TRUE(panel().marks().slipLines().empty());
    EXPECT_EQ(control<QLabel>("PoleSlipResult")->text(), "no pole slip");
}

TEST_F(DisturbancePageTest, TheCriticalClearingTimeIsTheModelsOffTheWindowsThread) {
    setFault(1, 0.1, 0);
    control<QDoubleSpinBox>("ClearingTimeHorizon")->setValue(2);
    click("ClearingTimeCalculate");
    // The button is disabled as soon as the click returns, which shows that the search is still
    // going on and did not hold up the window.
    EXPECT_FALSE(control<QWidget>("ClearingTimeCalculate")->isEnabled());
    // Keeps processing events while it waits, so the search's end can reach the window.
    QTRY_VERIFY_WITH_TIMEOUT(!panel().clearingTimeRunning(), 120000);
    ASSERT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_TRUE(control<QWidget>("ClearingTimeCalculate")->isEnabled());

    // The same search run directly. The fault's duration is left out, since that is what the
    // search varies; fields not set here keep their defaults, which must match those of the page.
    ClearingTimeSearch search;
    search.faultStart = 1;
    search.residual = 0;
    search.horizon = 2;
    const ClearingTimeResult expected = CriticalClearingTime(table, RunSettings{}, search);
    const QString shown = control<QLabel>("ClearingTimeResult")->text();
    EXPECT_TRUE(shown.startsWith(WithDecimalCommas(ClearingTimeText(expected, search)) + '\n')) << shown.toStdString();
    // To the accuracy's three decimals, not to the last bit of the trials' durations.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^critical clearing time: \\d+,\\d{3} s \\(stable at \\d+,\\d{3} s, "
                                                  "unstable at \\d+,\\d{3} s"))
                    .match(shown)
                    .hasMatch())
        << shown.toStdString();
}

// A search of many minutes (data set 2 saturated at 0.2 ms, trials of 201 s, to 0.1 ms): Cancel
// ends it at once and says so, the result of the last search gone, no message box; closing the
// window and destroying it while another runs does not wait for it.
TEST_F(DisturbancePageTest, TheClearingTimeSearchIsCancelledByItsButtonAndByClosing) {
    auto* sets = control<QComboBox>("ComboBox3");
    sets->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so it is emitted
    // by hand.
    emit sets->activated(1);
    control<QRadioButton>("RG1_2")->setChecked(true);
    control<QComboBox>("skok")->setCurrentIndex(2);
    setFault(1, 0.1, 0);
    // Together with the horizon below and the start at 1 s this makes the longest trial 1 + 100 +
    // 100 = 201 s.
    control<QDoubleSpinBox>("ClearingTimeLongest")->setValue(100);
    control<QDoubleSpinBox>("ClearingTimeHorizon")->setValue(100);
    control<QDoubleSpinBox>("ClearingTimeAccuracy")->setValue(0.0001);
    auto* cancel = control<QPushButton>("ClearingTimeCancel");
    auto* shown = control<QLabel>("ClearingTimeResult");
    EXPECT_FALSE(cancel->isEnabled());

    click("ClearingTimeCalculate");
    ASSERT_TRUE(panel().clearingTimeRunning());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(shown->text(), "Searching ...");
    click("ClearingTimeCancel");
    // The end of the search is awaited, not expected at once. Ten seconds are far less than the
    // search would take uncancelled.
    QTRY_VERIFY_WITH_TIMEOUT(!panel().clearingTimeRunning(), 10000);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(shown->text(), "The critical clearing time search was cancelled");
    EXPECT_TRUE(control<QWidget>("ClearingTimeCalculate")->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());

    click("ClearingTimeCalculate");
    ASSERT_TRUE(panel().clearingTimeRunning());
    // Closing hides the window but does not destroy it here, so the panel and its label can still
    // be read.
    EXPECT_TRUE(window->close());
    QTRY_VERIFY_WITH_TIMEOUT(!panel().clearingTimeRunning(), 10000);
    EXPECT_EQ(shown->text(), "The critical clearing time search was cancelled");

    // Calls the button's own click(), which works although the window is closed and the button no
    // longer visible.
    control<QPushButton>("ClearingTimeCalculate")->click();
    ASSERT_TRUE(panel().clearingTimeRunning());
    QElapsedTimer clock;
    clock.start();
    // Destroys the window with its controls; cancel, shown and sets must not be used after this,
    // only the clock.
    window.reset();
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(DisturbancePageTest, TheTransformerBoxSetsTheRunOption) {
    RunSettings settings;
    // applyTo writes the page's choices into the settings it is given; an untouched page leaves
    // the event list empty.
    panel().applyTo(settings);
    EXPECT_FALSE(settings.transformer);
    EXPECT_TRUE(settings.events.empty());
    control<QCheckBox>("Transformer")->setChecked(true);
    panel().applyTo(settings);
    EXPECT_TRUE(settings.transformer);
}

}  // namespace
}  // namespace gentrans::test
