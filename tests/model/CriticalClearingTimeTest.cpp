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
// than the accuracy, whether one trial runs per round (bisection) or several (k-section), one at
// a time or in lanes.
TEST(CriticalClearingTime, FoundTimeIsBracketedByAStableAndAnUnstableRun) {
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.accuracy = 0.005;
    search.horizon = 2.0;
    for (auto [threads, lanes] : std::vector<std::pair<unsigned, unsigned>>{{1, 1}, {3, 1}, {1, 2}, {2, 0}}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", lanes " + std::to_string(lanes));
        search.threads = threads;
        search.lanes = lanes;
        const ClearingTimeResult result = CriticalClearingTime(dataSet2(), RunSettings{}, search);
        ASSERT_EQ(result.outcome, ClearingTimeOutcome::Found);
        EXPECT_LT(result.stableDuration, result.unstableDuration);
        EXPECT_LE(result.unstableDuration - result.stableDuration, search.accuracy);
        EXPECT_EQ(result.runDuration, 2.0 + 1.0 + 2.0);
        EXPECT_TRUE(keepsInStep(search, result, result.stableDuration));
        EXPECT_FALSE(keepsInStep(search, result, result.unstableDuration));
        EXPECT_EQ(ClearingTimeText(result, search).rfind("critical clearing time: ", 0), 0u);
    }
}

// Every trial's verdict is that of its scalar run, so the search depends on threads and lanes
// only through the trials per round: one at a time it keeps the bracket it always gave, and
// threads x lanes trials in lanes give what as many threads give.
TEST(CriticalClearingTime, TrialsInLanesGiveTheVerdictsOfTheirScalarRuns) {
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    search.accuracy = 0.005;
    search.horizon = 2.0;
    auto searchWith = [&](unsigned threads, unsigned lanes) {
        search.threads = threads;
        search.lanes = lanes;
        return CriticalClearingTime(dataSet2(), RunSettings{}, search);
    };
    auto expectSame = [](const ClearingTimeResult& a, const ClearingTimeResult& b) {
        EXPECT_EQ(a.outcome, b.outcome);
        EXPECT_EQ(a.stableDuration, b.stableDuration);
        EXPECT_EQ(a.unstableDuration, b.unstableDuration);
        EXPECT_EQ(a.rounds, b.rounds);
        EXPECT_EQ(a.runs, b.runs);
    };
    const ClearingTimeResult pairs = searchWith(2, 1);
    EXPECT_EQ(pairs.stableDuration, 0.22633744855967078);
    EXPECT_EQ(pairs.unstableDuration, 0.23045267489711932);
    EXPECT_EQ(pairs.rounds, 6);
    expectSame(searchWith(1, 2), pairs);
    const unsigned wide = LaneWidth(4);
    expectSame(searchWith(1, wide), searchWith(wide, 1));
    expectSame(searchWith(2, wide), searchWith(2 * wide, 1));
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
    search.cancelled = &cancelled;
    const ClearingTimeResult kept = CriticalClearingTime(dataSet2(), RunSettings{}, search);
    EXPECT_EQ(kept.stableDuration, 0.22633744855967078);
    EXPECT_EQ(kept.unstableDuration, 0.23045267489711932);
    EXPECT_EQ(kept.rounds, 6);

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
    RunSettings rlc;
    rlc.problemType = ProblemType::RlcCircuit;
    EXPECT_EQ(messageOf({}, rlc), "The critical clearing time needs a generator model, not the RLC circuit");
}

}  // namespace
}  // namespace gentrans
