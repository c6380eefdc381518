#include "model/CriticalClearingTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "model/DataSets.h"
#include "model/ManyRuns.h"
#include "model/PoleSlip.h"
#include "model/Study.h"

namespace gentrans {
namespace {

ParameterTable dataSet2() {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 2);
    return table;
}

// Whether a run of `duration` (made as the search makes its trials) keeps in step.
bool keepsInStep(const ClearingTimeSearch& search, const ClearingTimeResult& result, double duration) {
    RunSettings settings;
    settings.duration = result.runDuration;
    settings.events = FaultEvents(search.faultStart, search.residual, duration);
    ParameterTable table = dataSet2();
    return !FirstPoleSlip(RunOnce(table, settings), search.faultStart);
}

// The reported time is bracketed by a run that keeps in step and one that slips, no further apart
// than the accuracy, and printed to the accuracy's decimals.
TEST(CriticalClearingTime, FoundTimeIsBracketedByAStableAndAnUnstableRun) {
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.accuracy = 0.005;
    search.horizon = 2.0;
    const ClearingTimeResult result = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    ASSERT_EQ(result.outcome, ClearingTimeOutcome::Found);
    EXPECT_LT(result.stableDuration, result.unstableDuration);
    EXPECT_LE(result.unstableDuration - result.stableDuration, search.accuracy);
    EXPECT_EQ(result.runDuration, 2.0 + 1.0 + 2.0);
    EXPECT_TRUE(keepsInStep(search, result, result.stableDuration));
    EXPECT_FALSE(keepsInStep(search, result, result.unstableDuration));
    EXPECT_FALSE(result.stableAgainDuration);
    EXPECT_EQ(result.failedRuns, 0);
    // The two ends, the scan, and rounds of the same fixed number of trials.
    EXPECT_EQ(result.runs, 2 + ClearingTimeTrialsPerRound * (result.rounds - 1));
    EXPECT_EQ(ClearingTimeText(result, search),
              "critical clearing time: 0.224 s (stable at 0.224 s, unstable at 0.229 s)");
    EXPECT_EQ(ClearingTimeRunsText(result), "trial runs: 34 in 3 rounds, each 5 s");
}

// The trials of a round are fixed, and each verdict is its scalar run's: no count of threads or
// lanes changes a bit of the result.
TEST(CriticalClearingTime, NoThreadOrLaneCountChangesTheResult) {
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.accuracy = 0.005;
    search.horizon = 2.0;
    search.threads = 1;
    search.lanes = 1;
    const ClearingTimeResult alone = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    for (unsigned threads : {1u, 2u, 3u})
        for (unsigned lanes : {1u, 2u, 4u}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", lanes " + std::to_string(lanes));
            search.threads = threads;
            search.lanes = lanes;
            const ClearingTimeResult spread = CriticalClearingTime(dataSet2(), RunSettings{}, search);
            EXPECT_EQ(spread.outcome, alone.outcome);
            EXPECT_EQ(spread.stableDuration, alone.stableDuration);
            EXPECT_EQ(spread.unstableDuration, alone.unstableDuration);
            EXPECT_EQ(spread.rounds, alone.rounds);
            EXPECT_EQ(spread.runs, alone.runs);
            EXPECT_EQ(ClearingTimeText(spread, search), ClearingTimeText(alone, search));
        }
}

// A flag that is never set changes no bit of the search; a set one ends it with Cancelled and no
// result, whether set before it starts or by another thread while trials that would run for
// minutes (903 s each at 0.2 ms, saturated) are under way: they end at their next step.
TEST(CriticalClearingTime, ACancelledSearchEndsWithoutAResult) {
    std::atomic<bool> cancelled{false};
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.accuracy = 0.005;
    search.horizon = 2.0;
    search.threads = 2;
    search.lanes = 1;
    const ClearingTimeResult plain = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    search.cancelled = &cancelled;
    const ClearingTimeResult kept = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    EXPECT_EQ(kept.stableDuration, plain.stableDuration);
    EXPECT_EQ(kept.unstableDuration, plain.unstableDuration);
    EXPECT_EQ(kept.runs, plain.runs);

    RunSettings slow;
    slow.problemType = ProblemType::NonlinearGenerator;
    slow.stepsPerSecond = 5000;
    search.horizon = 900;
    search.accuracy = 1e-9;
    auto messageOf = [&] {
        const auto began = std::chrono::steady_clock::now();
        std::string message = "(no error)";
        try {
            CriticalClearingTime(dataSet2(), slow, search);
        } catch (const Cancelled& e) {
            message = e.message();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
        return message;
    };
    cancelled = true;
    EXPECT_EQ(messageOf(), "The critical clearing time search was cancelled");
    cancelled = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = true;
    });
    EXPECT_EQ(messageOf(), "The critical clearing time search was cancelled");
    canceller.join();
}

TEST(CriticalClearingTime, OutcomesBeyondTheRangeAreStated) {
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.horizon = 2.0;
    search.shortest = 0.6;
    search.longest = 0.8;
    const ClearingTimeResult below = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    EXPECT_EQ(below.outcome, ClearingTimeOutcome::BelowRange);
    EXPECT_EQ(below.runs, 2);
    EXPECT_EQ(ClearingTimeText(below, search),
              "critical clearing time: below 0.6 s (the machine slips already at 0.6 s)");
    search.shortest = 0.0;
    search.longest = 0.05;
    const ClearingTimeResult above = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    EXPECT_EQ(above.outcome, ClearingTimeOutcome::AboveRange);
    EXPECT_EQ(ClearingTimeText(above, search),
              "critical clearing time: above 0.05 s (the machine keeps in step at 0.05 s)");
}

// The search reports the first instability from below and says where a longer fault keeps in step
// again: the saturated machine at 0.2 ms slips after a fault of 0.246 s, not after one of 0.26 s.
TEST(CriticalClearingTime, AStableTrialAboveTheFirstSlipIsStated) {
    RunSettings saturated;
    saturated.problemType = ProblemType::NonlinearGenerator;
    saturated.stepsPerSecond = 5000;
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    const ClearingTimeResult result = CriticalClearingTime(dataSet2(), saturated, search);
    ASSERT_EQ(result.outcome, ClearingTimeOutcome::Found);
    ASSERT_TRUE(result.stableAgainDuration);
    EXPECT_EQ(ClearingTimeText(result, search),
              "critical clearing time: 0.245 s (stable at 0.245 s, unstable at 0.246 s; stable again at 0.260 s)");
    auto keeps = [&](double duration) {
        RunSettings alone = saturated;
        alone.duration = result.runDuration;
        alone.events = FaultEvents(search.faultStart, search.residual, duration);
        ParameterTable table = dataSet2();
        return !FirstPoleSlip(RunOnce(table, alone), search.faultStart);
    };
    EXPECT_TRUE(keeps(result.stableDuration));
    EXPECT_FALSE(keeps(result.unstableDuration));
    EXPECT_TRUE(keeps(*result.stableAgainDuration));
}

// A trial whose run fails counts as out of step, never as a run that kept in step: with the
// q axis on its own characteristic the saturated machine of data set 2 diverges whatever the
// fault (its q-axis current runs into the pole of Laqr), and the search says that every trial
// failed instead of reporting a clearing time or a machine that keeps in step.
TEST(CriticalClearingTime, DivergingTrialsCountAsOutOfStep) {
    RunSettings saturated;
    saturated.problemType = ProblemType::NonlinearGenerator;
    saturated.dqSameNonlinearity = false;
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.horizon = 1.0;
    ParameterTable table = dataSet2();
    RunSettings alone = saturated;
    alone.duration = 4.0;
    alone.events = FaultEvents(2.0, 0.0, 0.5);
    EXPECT_THROW(RunOnce(table, alone), Error);  // what each trial meets

    const ClearingTimeResult result = CriticalClearingTime(dataSet2(), saturated, search);
    EXPECT_EQ(result.outcome, ClearingTimeOutcome::BelowRange);
    EXPECT_EQ(result.unstableDuration, 0.0);
    EXPECT_TRUE(result.unstableFailed);
    EXPECT_FALSE(result.stableAgainDuration);
    EXPECT_EQ(result.failedRuns, result.runs);
    EXPECT_EQ(result.failure, "Floating point overflow");
    EXPECT_EQ(ClearingTimeText(result, search),
              "critical clearing time: below 0 s (every trial run fails, counted as out of step: Floating point "
              "overflow)");
    EXPECT_EQ(ClearingTimeRunsText(result), "trial runs: 2 in 1 rounds, each 4 s; 2 failed, counted as out of step");
}

// A printed bracket holds the trials' bracket: the stable duration is rounded down and the
// unstable one up, to the decimals of the accuracy, also where the decimal product rounds across
// a unit (0.1 + 0.2 lies above 0.3).
TEST(CriticalClearingTime, DurationsArePrintedToTheAccuracysDecimals) {
    struct Case {
        double seconds, accuracy;
        const char *down, *up;
    };
    for (const Case& c : std::vector<Case>{
             {0.24569425392470656, 0.001, "0.245", "0.246"},
             {0.245, 0.001, "0.245", "0.245"},
             {0.1 + 0.2, 0.1, "0.3", "0.4"},
             {0.7, 0.005, "0.700", "0.700"},
             {0.7, 1, "0", "1"},
             {0.62988281250000001, 0.0001, "0.6298", "0.6299"},
             {0.0001, 0.001, "0.000", "0.001"},
             {0.24569425392470656, 1e-20, "0.24569425392470656", "0.24569425392470656"},
         }) {
        SCOPED_TRACE(c.down);
        const std::string down = SecondsToAccuracy(c.seconds, c.accuracy, RoundTowards::Down);
        const std::string up = SecondsToAccuracy(c.seconds, c.accuracy, RoundTowards::Up);
        EXPECT_EQ(down, c.down);
        EXPECT_EQ(up, c.up);
        EXPECT_LE(std::stod(down), c.seconds);
        EXPECT_GE(std::stod(up), c.seconds);
    }
}

TEST(CriticalClearingTime, BadSearchesAreRefusedByName) {
    auto messageOf = [](ClearingTimeSearch search, RunSettings settings = {}) {
        try {
            CriticalClearingTime(dataSet2(), settings, search);
        } catch (const Error& e) {
            return e.message();
        }
        return std::string("(no error)");
    };
    ClearingTimeSearch reversed;
    reversed.shortest = 0.5;
    reversed.longest = 0.2;
    EXPECT_EQ(messageOf(reversed), "The range of fault durations needs 0 <= MIN < MAX, not 0.5:0.2");
    ClearingTimeSearch coarse;
    coarse.accuracy = 0;
    EXPECT_EQ(messageOf(coarse), "The accuracy of the clearing time must be positive");
    // The two ends alone would answer "0 s (stable at 0 s, unstable at 1 s)".
    for (double wide : {10.0, 1.0}) {
        coarse.accuracy = wide;
        EXPECT_EQ(messageOf(coarse), "The accuracy of the clearing time (" + std::string(wide == 10 ? "10" : "1") +
                                         " s) must be smaller than the range of fault durations (0:1 s)");
    }
    RunSettings rlc;
    rlc.problemType = ProblemType::RlcCircuit;
    EXPECT_EQ(messageOf({}, rlc), "The critical clearing time needs a generator model, not the RLC circuit");
}

}  // namespace
}  // namespace gentrans
