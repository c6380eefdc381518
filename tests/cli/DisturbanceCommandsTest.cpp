// Events, pole slips and the critical clearing time through the batch runner.
#include "tests/TemporaryFolder.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace gentrans {
namespace {

using test::CliResult;
using test::RunCliForTest;

// Writes the fewest digits that read back as the same double, so an event time passed on the
// command line is exactly the computed one. 32 characters hold any double in this form. to_chars
// adds no terminating zero, hence the string is built from the two pointers.
std::string shortest(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(DisturbanceCommands, BadOptionsAndEventsAreRefusedByName) {
    // The status separates two kinds of refusal. With 2 the message carries the program name and
    // the hint to --help; with 1, used for the contents of an event and for an accuracy wider than
    // the range, it is printed bare.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{"--event", "0.5:us=0", "--scenario", "x.scn"}, 2,
         "gentrans-cli: --event and --scenario exclude each other: put every event into the scenario file (try --help)\n"},
        {{"--problem", "rlc", "--event", "0.5:us=0"}, 2,
         "gentrans-cli: events act on the generator: they do not go with the RLC circuit (problem rlc) (try --help)\n"},
        {{"--cct-range", "0:1"}, 2, "gentrans-cli: --cct-range, --cct-accuracy and --cct-horizon need --cct (try --help)\n"},
        {{"--cct", "2", "--cct-range", "0.5:0.2"}, 2, "gentrans-cli: --cct-range needs 0 <= MIN < MAX, not '0.5:0.2' (try --help)\n"},
        {{"--cct", "2", "--csv", "x.csv"}, 2, "gentrans-cli: --cct prints a line: --csv goes with --vary only (try --help)\n"},
        {{"--cct", "2", "--cct-accuracy", "10"}, 1,
         "The accuracy of the clearing time (10 s) must be smaller than the range of fault durations (0:1 s)\n"},
        {{"--cct", "2", "--threads", "-1"}, 2,
         "gentrans-cli: The number of threads must be at least 1 (or 0 for one per core), not -1 (try --help)\n"},
        {{"--cct", "2", "--lanes", "3"}, 2,
         "gentrans-cli: The number of lanes must be 1, 2 or 4 (or 0 for the widest), not 3 (try --help)\n"},
        {{"--event", "0.5:us=x"}, 1, "Event '0.5:us=x': 'x' is not a voltage factor\n"},
        {{"--event", "0.5:us=0", "--event", "0.3:us=1"}, 1,
         "Event '0.3:us=1' comes after the event '0.5:us=0' in the list but is earlier: list events in time order\n"},
        {{"--event", "1:speed=3"}, 1, "Event '1:speed=3': unknown quantity 'speed'; known: us, tmr, uref, field (and the event open)\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const CliResult result = RunCliForTest(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0];
        // The full text is compared, so any rewording has to be repeated in the table above.
        EXPECT_EQ(result.err, c.message);
    }
}

TEST(DisturbanceCommands, SummaryStatesThePoleSlipOfARunWithEvents) {
    // The fault begins at 2 s and the second event restores the voltage factor to 1. After 0.3 s
    // the machine slips, after 0.1 s it keeps in step.
    const CliResult slipping =
        RunCliForTest({"--dataset", "2", "--event", "2:us=0", "--event", "2.3:us=1", "--duration", "3"});
    ASSERT_EQ(slipping.status, 0) << slipping.err;
    // The time is matched digit for digit, so a change in the last places of the run's clock shows
    // up here. The leading newline ties the text to the start of a line.
    EXPECT_NE(slipping.out.find("\npole slip at t = 2.4179999999998447 s\n"), std::string::npos) << slipping.out;
    const CliResult inStep =
        RunCliForTest({"--dataset", "2", "--event", "2:us=0", "--event", "2.1:us=1", "--duration", "3"});
    EXPECT_NE(inStep.out.find("\nno pole slip\n"), std::string::npos) << inStep.out;
    const CliResult plain = RunCliForTest({"--duration", "0.1"});
    // A run without events must not mention pole slips at all, not even to deny one.
    EXPECT_EQ(plain.out.find("pole slip"), std::string::npos);
}

// The reported time, to the accuracy's decimals, is bracketed by two runs that anyone can repeat
// with --event.
TEST(DisturbanceCommands, ClearingTimeIsBracketedByRunsTheBatchRunnerRepeats) {
    // An accuracy of 0.01 s makes the times print with two decimals, which the pattern below
    // relies on.
    const CliResult found =
        RunCliForTest({"--dataset", "2", "--cct", "2", "--cct-accuracy", "0.01", "--cct-horizon", "1"});
    ASSERT_EQ(found.status, 0) << found.err;
    std::smatch match;
    const std::regex line(
        "critical clearing time: (\\d+\\.\\d\\d) s \\(stable at (\\d+\\.\\d\\d) s, unstable at (\\d+\\.\\d\\d) s\\)\n"
        "trial runs: \\d+ in \\d+ rounds, each (\\S+) s\n");
    // regex_match has to cover the whole output, so an extra line fails the test. The match keeps
    // iterators into found.out, which must therefore stay alive and unchanged while match is read
    // below.
    ASSERT_TRUE(std::regex_match(found.out, match, line)) << found.out;
    // The reported clearing time is the stable end of the bracket, never a value in between.
    EXPECT_EQ(match[1], match[2]);
    const double stable = std::stod(match[2]), unstable = std::stod(match[3]);
    EXPECT_GT(unstable, stable);
    // The bracket itself is at most 0.01 s wide, and rounding can push each end out by up to
    // another 0.01 s, which makes 0.03 s. The 1e-12 absorbs the error of subtracting two decimal
    // fractions.
    EXPECT_LE(unstable - stable, 0.03 + 1e-12);  // the bracket and a rounding outwards at each end
    // The two texts exclude each other: "no pole slip" does not contain "pole slip at".
    for (const auto& [duration, expected] : {std::pair{stable, "no pole slip"}, std::pair{unstable, "pole slip at"}}) {
        // Rebuilds a trial by hand: fault at 2 s, cleared after the printed duration, over the run
        // length captured as match[4]. A stable time of 0.15 s, for example, would give the event
        // 2.15:us=1.
        const CliResult again = RunCliForTest({"--dataset", "2", "--event", "2:us=0", "--event",
                                               shortest(2.0 + duration) + ":us=1", "--duration", match[4]});
        EXPECT_NE(again.out.find(expected), std::string::npos) << duration << '\n' << again.out;
    }
    // Threads and lanes change no printed digit; more threads than cores are capped, not started.
    for (auto [threads, lanes] : std::vector<std::pair<const char*, const char*>>{
             {"1", "1"}, {"2", "1"}, {"1", "2"}, {"2", "4"}, {"1000000", "4"}}) {
        const CliResult spread = RunCliForTest({"--dataset", "2", "--cct", "2", "--cct-accuracy", "0.01",
                                                "--cct-horizon", "1", "--threads", threads, "--lanes", lanes});
        // Compares the complete output, so the numbers of trial runs and rounds must not depend on
        // threads or lanes either.
        EXPECT_EQ(spread.out, found.out) << threads << " threads, " << lanes << " lanes\n" << spread.err;
    }
    // Here even the longest fault in the range, 0.1 s, leaves the machine in step, so there is no
    // bracket and only a lower bound can be reported. Only the first line is pinned.
    const CliResult above =
        RunCliForTest({"--dataset", "2", "--cct", "2:0.5", "--cct-range", "0:0.1", "--cct-horizon", "1"});
    EXPECT_EQ(above.out.substr(0, above.out.find('\n')),
              "critical clearing time: above 0.1 s (the machine keeps in step at 0.1 s)");
}

// A recording of a fault from the operating point is met exactly by the run with the same
// events, with --compare and with --fit, and clearly missed by the run without them.
TEST(DisturbanceCommands, ComparisonsRunWithTheRunsEvents) {
    const std::filesystem::path folder = test::EmptyTemporaryFolder("ComparisonsRunWithTheRunsEvents");
    const std::string recording = (folder / "fault.csv").string();
    // 1.5 s at the default 1 ms gives the 1501 samples, the starting state included, that the
    // comparison tables below must count.
    const std::vector<std::string> run = {"--dataset", "2", "--start", "steady", "--duration", "1.5"};
    const std::vector<std::string> fault = {"--event", "1:us=0,2", "--event", "1.1:us=1"};
    // Takes the first list by value and appends to that copy, so run and fault stay as they are
    // and can be combined again.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    ASSERT_EQ(RunCliForTest(with(with(run, fault), {"--csv", recording})).status, 0);

    const CliResult same = RunCliForTest(with(with(run, fault), {"--compare", recording}));
    ASSERT_EQ(same.status, 0) << same.err;
    // After the sample count come the error figures, which must be exactly 0: the recording has to
    // read back without loss and the same events have to act at the same steps. The spaces are
    // part of the expected layout.
    EXPECT_NE(same.out.find("\nIf        1501      0            0            0\n"), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("\ndelta     1501      0            0            0\n"), std::string::npos) << same.out;

    const CliResult without = RunCliForTest(with(run, {"--compare", recording}));
    ASSERT_EQ(without.status, 0) << without.err;
    std::smatch match;
    // Captures the first error figure after the sample count; above 1e-3 it is a real deviation
    // and not rounding. This shows that the zeros above come from the events.
    ASSERT_TRUE(std::regex_search(without.out, match, std::regex("\ndelta     1501      (\\S+)"))) << without.out;
    EXPECT_GT(std::stod(match[1]), 1e-3);

    // The fit starts from the parameters that produced the recording, so its error before any
    // change tells whether the events reached the runs of the fit too.
    const CliResult fitted = RunCliForTest(with(with(run, fault), {"--fit", "TI", "--reference", recording}));
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    EXPECT_NE(fitted.out.find("RMSE before 0,"), std::string::npos) << fitted.out;
    std::filesystem::remove_all(folder);
}

TEST(DisturbanceCommands, StudiesVaryTheFaultAndReportSlipsAndClearingTimes) {
    // The range reads as from, to and number of values: 0.1:0.3:2 gives two runs, with 0.1 s and
    // 0.3 s. The varied duration moves the end of the fault, so the second run clears at 2.3 s
    // although the event on the command line says 2.1.
    const CliResult study = RunCliForTest({"--dataset", "2", "--event", "2:us=0", "--event", "2.1:us=1", "--duration",
                                           "3", "--vary", "fault.duration=0.1:0.3:2"});
    ASSERT_EQ(study.status, 0) << study.err;
    const std::string header = study.out.substr(0, study.out.find('\n'));
    EXPECT_EQ(header.rfind("run,fault.duration,peak_time,", 0), 0u) << header;
    EXPECT_TRUE(header.ends_with(",delta_swing_time,pole_slip_time,stable,failed,message")) << header;
    EXPECT_NE(study.out.find("\n0,0.1,"), std::string::npos);
    // Read against the end of the header: no slip time (nan), stable 1, failed 0 and an empty
    // message. The slipping row has the same time as the single run with events at 2 s and 2.3 s.
    EXPECT_NE(study.out.find(",nan,1,0,\n"), std::string::npos) << study.out;                 // 0.1 s keeps in step
    EXPECT_NE(study.out.find(",2.4179999999998447,0,0,\n"), std::string::npos) << study.out;  // 0.3 s slips

    // With --vary the search is repeated for each value of J and prints a table in place of the
    // sentence. The check below asks for at least one row whose outcome is found and whose message
    // is empty.
    const CliResult cct = RunCliForTest(
        {"--dataset", "2", "--cct", "2", "--cct-accuracy", "0.05", "--cct-horizon", "1", "--vary", "J=4000:8000:2"});
    ASSERT_EQ(cct.status, 0) << cct.err;
    EXPECT_EQ(cct.out.substr(0, cct.out.find('\n')), "run,J,cct,stable_duration,unstable_duration,outcome,message");
    EXPECT_NE(cct.out.find(",found,\n"), std::string::npos) << cct.out;
}

}  // namespace
}  // namespace gentrans
