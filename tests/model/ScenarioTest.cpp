/*
 * Follows a scenario from its text to its effect on a run. ParseEvent turns one text into an
 * Event, ParseEvents and the scenario file readers build ordered lists of them, and
 * ReadVoltageProfile reads the curve that a us=file: event refers to. RunEvents then walks a list
 * as time advances: takeDue latches what has become due, effects and varyingVoltage tell what is
 * in force, and rewind goes back to an earlier count of events. Error messages are compared whole,
 * so a change of wording in the model has to be made here too.
 */
#include "model/Scenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "model/ScenarioText.h"
#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

// Only Error is caught; an exception of another type passes through and fails the test. An action
// that does not throw yields a text that no expected message equals, so a missing refusal shows up
// as a mismatch.
std::string messageOf(auto&& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

// Binary mode keeps \n and \r\n as the test wrote them on every platform. The temporary stream
// closes at the end of the statement, so the text is on disk before a reader opens the file, and
// an existing file is replaced.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Scenario, ParsesEveryKindOfEvent) {
    // The cases cover a decimal comma as well as a point and blanks around each part. A ramp gives
    // its target first and its duration second, and kinds that carry no number, hold and open,
    // leave value at 0.
    struct Case {
        const char* text;
        EventKind kind;
        double time, value, rampDuration;
    };
    // clang-format off
    const Case cases[] = {
        {"0.5:us=0",          EventKind::Voltage,          0.5,  0.0, 0},
        {"0,62:us=1",         EventKind::Voltage,          0.62, 1.0, 0},
        {" 1 : us = 0.3 ",    EventKind::Voltage,          1.0,  0.3, 0},
        {"2:us=ramp:1:0.5",   EventKind::VoltageRamp,      2.0,  1.0, 0.5},
        {"0:tmr=-0.8",        EventKind::MechanicalTorque, 0.0, -0.8, 0},
        {"3:uref=1.05",       EventKind::VoltageReference, 3.0,  1.05, 0},
        {"1:field=hold",      EventKind::FieldHold,        1.0,  0.0, 0},
        {"1:field=2.5",       EventKind::FieldVoltage,     1.0,  2.5, 0},
        {"4:open",            EventKind::BreakerOpen,      4.0,  0.0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Event event = ParseEvent(c.text);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.time, c.time);
        EXPECT_EQ(event.value, c.value);
        EXPECT_EQ(event.rampDuration, c.rampDuration);
    }
}

TEST(Scenario, BadEventsNameTheEventAndTheReason) {
    // Text that reads as no finite number (x, inf, nan, 1e999) is reported as not being the
    // quantity, while a readable number outside its range (-1, -0.1, a ramp of 0 s) gets a message
    // about the range.
    struct Case {
        const char* text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"0.5us=0",        "Event '0.5us=0': write it as TIME:WHAT, e.g. 0.5:us=0"},
        {"x:us=0",         "Event 'x:us=0': 'x' is not a time in seconds"},
        {"-1:us=0",        "Event '-1:us=0': the time -1 s is negative"},
        {"inf:us=0",       "Event 'inf:us=0': 'inf' is not a time in seconds"},
        {"0.5:xx=1",       "Event '0.5:xx=1': unknown quantity 'xx'; known: us, tmr, uref, field (and the event open)"},
        {"0.5:close",      "Event '0.5:close': unknown event 'close'; known: us=, tmr=, uref=, field=, open"},
        {"0.5:us=abc",     "Event '0.5:us=abc': 'abc' is not a voltage factor"},
        {"0.5:us=",        "Event '0.5:us=': '' is not a voltage factor"},
        {"0.5:us=-0.1",    "Event '0.5:us=-0.1': the voltage factor must not be negative"},
        {"0.5:us=nan",     "Event '0.5:us=nan': 'nan' is not a voltage factor"},
        {"1:us=ramp:1",    "Event '1:us=ramp:1': a ramp is written us=ramp:X:D (X the voltage, D seconds)"},
        {"1:us=ramp:1:0",  "Event '1:us=ramp:1:0': the ramp's duration must be positive"},
        {"1:us=file:",     "Event '1:us=file:': us=file: needs the path of a profile file"},
        {"1:tmr=1e999",    "Event '1:tmr=1e999': '1e999' is not a torque"},
        {"1:field=off",    "Event '1:field=off': 'off' is not a field voltage or 'hold'"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(messageOf([&] { ParseEvent(c.text); }), c.message) << c.text;
}

TEST(Scenario, EventsOutOfTimeOrderAreRefused) {
    // The list is not sorted on the caller's behalf: a step back from 0.5 to 0.3 is an error that
    // quotes both events.
    EXPECT_EQ(
        messageOf([] {
            ParseEvents({"0.5:us=0", "0.3:us=1"});
        }),
        "Event '0.3:us=1' comes after the event '0.5:us=0' in the list but is earlier: list events in time order");
    // Equal times keep their order.
    EXPECT_EQ(ParseEvents({"0.5:us=0", "0.5:tmr=0"}).size(), 2u);
}

TEST(Scenario, ScenarioFileSkipsCommentsAndNamesTheBadLine) {
    const auto folder = test::EmptyTemporaryFolder("gentrans-scenario");
    const auto good = folder / "good.scn";
    // One file holds a comment line, an empty line, a \r\n ending and a comment after an event;
    // just two events may come out of it.
    writeFile(good, "# fault and clearing\n\n0.5:us=0\r\n0.62:us=1   # cleared\n");
    const EventList events = ReadScenarioFile(good.string());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].time, 0.62);
    // The stored text ends before the blanks and the trailing comment, so messages quote the event
    // alone.
    EXPECT_EQ(events[1].text, "0.62:us=1");

    const auto bad = folder / "bad.scn";
    writeFile(bad, "0.5:us=0\n# note\n0.4:us=1\n");
    EXPECT_EQ(messageOf([&] { ReadScenarioFile(bad.string()); }),
              FullPath(bad.string()) +
                  ", line 3: Event '0.4:us=1' comes after the event '0.5:us=0' in the list but "
                  "is earlier: list events in time order");
    const auto empty = folder / "empty.scn";
    // A file with nothing but comments is an error and does not pass as an empty list.
    writeFile(empty, "# nothing\n");
    EXPECT_EQ(messageOf([&] { ReadScenarioFile(empty.string()); }), FullPath(empty.string()) + " holds no event");
    std::filesystem::remove_all(folder);
}

// A run holds each event with its effects; a file of millions of short lines must not take
// gigabytes: the event beyond the bound is named, in a list as in a file.
TEST(Scenario, EventsBeyondTheBoundAreRefused) {
    // Equal times are in order, so one repeated text fills the list to exactly the bound, which
    // must still be accepted.
    std::vector<std::string> texts(MaxEventCount, "1:open");
    EXPECT_EQ(ParseEvents(texts).size(), MaxEventCount);
    texts.push_back("1:open");
    EXPECT_EQ(messageOf([&] { ParseEvents(texts); }), "a run takes at most 10000 events");
    std::string file;
    for (std::size_t i = 0; i <= MaxEventCount; ++i) file += "1:open\n";
    EXPECT_EQ(messageOf([&] { ParseScenarioText(file, "many.scn"); }),
              "many.scn, line 10001: a run takes at most 10000 events");
}

TEST(Scenario, ProfileFileIsReadWithItsHeaderAndJunkIsNamed) {
    const auto folder = test::EmptyTemporaryFolder("gentrans-profile");
    const auto good = folder / "dip.csv";
    writeFile(good, "time,U\n0,0.15\n0.15,0.15\n1.5,0.85\n# done\n");
    const VoltageProfile profile = ReadVoltageProfile(good.string());
    ASSERT_EQ(profile.time.size(), 3u);
    // Outside its points the profile holds its end values: 0.15 before the first time and 0.85
    // after the last.
    EXPECT_EQ(profile.at(-1.0), 0.15);
    EXPECT_EQ(profile.at(0.1), 0.15);
    // 0.825 lies halfway between the points at 0.15 and 1.5, so the voltage is halfway between
    // 0.15 and 0.85. The interpolation may round, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(profile.at(0.825), 0.5);
    EXPECT_EQ(profile.at(9.0), 0.85);
    const auto semicolons = folder / "semicolons.csv";
    // With semicolons between the fields a comma can be the decimal sign: the second line is the
    // point (0.5, 0.5).
    writeFile(semicolons, "0;1\n0,5;0,5\n");
    EXPECT_EQ(ReadVoltageProfile(semicolons.string()).voltage[1], 0.5);

    struct Case {
        const char* text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"0,1\nx,1\n",       "line 2: 'x' is not a time in seconds"},
        {"0,1\n1,junk\n",    "line 2: 'junk' is not a voltage per unit"},
        {"0,1\n1,1,1\n",     "line 2: write a point as TIME,U (two fields)"},
        {"0,1\n0,0.5\n",     "line 2: the times must increase from line to line"},
        {"0,1\n1,-0.5\n",    "line 2: the voltage must not be negative"},
        {"time,U\n",         ""},
    };
    // clang-format on
    const auto bad = folder / "bad.csv";
    for (const Case& c : cases) {
        writeFile(bad, c.text);
        const std::string expected = *c.message ? FullPath(bad.string()) + ", " + c.message
                                                : FullPath(bad.string()) + " holds no point of a voltage profile";
        EXPECT_EQ(messageOf([&] { ReadVoltageProfile(bad.string()); }), expected) << c.text;
    }
    // The event names itself around the file's message.
    writeFile(bad, "0,1\nx,1\n");
    EXPECT_EQ(
        messageOf([&] { ParseEvent("0:us=file:" + bad.string()); }),
        "Event '0:us=file:" + bad.string() + "': " + FullPath(bad.string()) + ", line 2: 'x' is not a time in seconds");
    // Bounded: a file beyond the limit is refused, not read whole.
    writeFile(bad, std::string(5000, '0'));
    EXPECT_EQ(messageOf([&] {
                  ReadVoltageProfile(bad.string(), ReadLimits{1000, 100});
              }),
              FullPath(bad.string()) + " is larger than 1000 bytes");
    std::filesystem::remove_all(folder);
}

// Effects latch in order; a rewind restores exactly what was in effect after that many events.
TEST(Scenario, RunEventsLatchInOrderAndRewindExactly) {
    // Us is the full voltage that the events' factors multiply: us=0.2 gives 0.2 * 10 = 2.
    ModelConstantsRecord constants;
    constants.Us = 10.0;
    constants.Tmr = -0.9;
    constants.Ug_zad_r = 1.0;
    const EventList events =
        ParseEvents({"0.1:us=0.2", "0.2:us=ramp:1:0.4", "0.3:field=hold", "0.3:tmr=-0.5", "0.9:open"});
    RunEvents run(&events, constants);
    EXPECT_EQ(run.nextTime(), 0.1);
    // An event is due only strictly after its time, so a call at exactly 0.1 leaves it waiting.
    run.takeDue(0.1, 7.0);  // not after the time: nothing
    EXPECT_EQ(run.taken(), 0u);
    run.takeDue(0.15, 7.0);
    EXPECT_EQ(run.effects().Us, 0.2 * 10.0);
    // The second argument is the field voltage at the moment of the call; field=hold freezes it,
    // so 3.0 is expected below, not the 7.0 of the earlier calls.
    run.takeDue(0.35, 3.0);  // three events at once, in order
    EXPECT_EQ(run.taken(), 4u);
    EXPECT_EQ(run.effects().shape, EventEffects::VoltageShape::Ramp);
    // The ramp starts from the factor that the first event left in force, not from the voltage 2.
    EXPECT_EQ(run.effects().rampFrom, 0.2);
    EXPECT_EQ(run.varyingVoltage(0.2), 0.2 * 10.0);  // a ramp starts where it latched, whatever t comes
    // The ramp counts from its event's time 0.2, not from the call at 0.35: halfway through its
    // 0.4 s the factor is 0.2 + 0.8 / 2 = 0.6, which gives 6.
    EXPECT_DOUBLE_EQ(run.varyingVoltage(0.4), 6.0);
    EXPECT_EQ(run.varyingVoltage(0.6), 10.0);
    EXPECT_TRUE(run.effects().fieldFixed);
    EXPECT_EQ(run.effects().fieldVoltage, 3.0);
    EXPECT_EQ(run.effects().Tmr, -0.5);
    EXPECT_FALSE(run.effects().separate);
    EXPECT_EQ(run.nextTime(), 0.9);

    run.rewind(1);
    EXPECT_EQ(run.taken(), 1u);
    EXPECT_EQ(run.effects().shape, EventEffects::VoltageShape::Constant);
    EXPECT_FALSE(run.effects().fieldFixed);
    EXPECT_EQ(run.effects().Tmr, -0.9);
    EXPECT_EQ(run.nextTime(), 0.2);
    // The four rewound events are taken again, and the hold now freezes 5.0: nothing of the first
    // pass may survive the rewind.
    run.takeDue(1.0, 5.0);
    EXPECT_EQ(run.taken(), 5u);
    EXPECT_TRUE(run.effects().separate);
    EXPECT_EQ(run.effects().fieldVoltage, 5.0);
    // With no event left the next time is infinite, so a comparison with the run's time needs no
    // special case for the end of the list.
    EXPECT_EQ(run.nextTime(), std::numeric_limits<double>::infinity());

    // No events: the built-in collapse at 4 s.
    RunEvents collapse(nullptr, constants);
    EXPECT_EQ(collapse.nextTime(), 4.0);
    collapse.takeDue(4.001, 0.0);
    EXPECT_EQ(collapse.effects().Us, 0.0);
    // EXPECT_EQ takes -0.0 for 0.0, so the sign of the zero needs a check of its own.
    EXPECT_FALSE(std::signbit(collapse.effects().Us));
}

}  // namespace
}  // namespace gentrans
