#include "model/ManyRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/IntegrationFailure.h"
#include "core/RungeKuttaIntegrate.h"
#include "core/VectorRegisters.h"
#include "model/Calculate.h"
#include "model/DataSets.h"
#include "model/ModelDerivative.h"
#include "model/NumberText.h"
#include "model/PoleSlip.h"
#include "model/Study.h"
#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

// One run of a group: a cell of data set 1 changed, the run's own length and its own events
// (none: the built-in collapse).
struct RunCase {
    int column;  // 0: the data set as it is
    double value;
    double duration;
    std::vector<std::string> events = {};
};

// Runs that end in every way, at different times, in one group: through the power system's
// failure at 4 s; diverging sooner or later (overflow); failing in the first evaluation (TI = 0:
// 0 / 0); failing in the constants (no pole pairs: the run is made alone); short and long.
const std::vector<RunCase> Runs = {
    {0, 0, 4.3},    {20, 0.003, 1.5}, {22, 5, 4.2}, {53, 0, 0.5}, {21, -1e5, 1.0}, {20, 0.0001, 0.8},
    {52, 1e6, 0.7}, {7, 0, 0.4},      {16, 3, 0.3}, {55, 0, 0.6}, {22, -20, 1.1},  {57, 5, 0.9},
};

struct Outcome {
    bool failed = false;
    std::string message;
    double failureTime = 0;  // of an IntegrationFailure
    std::size_t finishedRows = 0;
    int nonFiniteColumn = -1;
    ResultTable table;
    RunMetrics metrics = {};  // from the summary taken as the rows were made, when asked for
    std::optional<double> poleSlip;
};

RunSettings settingsFor(ProblemType type, IntegrationScheme scheme, int stepsPerSecond, OperatingMode mode) {
    RunSettings settings;
    settings.problemType = type;
    settings.scheme = scheme;
    settings.stepsPerSecond = stepsPerSecond;
    settings.operatingMode = mode;
    return settings;
}

void prepare(const RunCase& run, int dataSet, const RunSettings& settings, SimulationState& state, Vector& y0) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, dataSet);
    if (run.column != 0) table.setCell(run.column, 1, FormatRoundTrip(run.value));
    y0 = PrepareSingleRun(state, table, settings);
}

void recordFailure(const std::exception& failure, Outcome& outcome) {
    outcome.failed = true;
    outcome.message = failure.what();
    if (const auto* integration = dynamic_cast<const IntegrationFailure*>(&failure)) {
        outcome.failureTime = integration->failureTime();
        outcome.finishedRows = integration->finishedRowCount();
        outcome.nonFiniteColumn = integration->nonFiniteColumn();
    }
}

// Each run by the scalar integrator alone.
std::vector<Outcome> scalarOutcomes(const std::vector<RunCase>& runs, int dataSet, const RunSettings& settings) {
    std::vector<Outcome> outcomes(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RunSettings own = settings;
        own.duration = runs[i].duration;
        own.events = ParseEvents(runs[i].events);
        SimulationState state;
        Vector y0;
        try {
            prepare(runs[i], dataSet, own, state, y0);
            outcomes[i].table = Integrate(state, y0, own);
        } catch (const std::exception& e) {
            recordFailure(e, outcomes[i]);
        }
    }
    return outcomes;
}

std::vector<Outcome> manyOutcomes(const std::vector<RunCase>& runs, int dataSet, const RunSettings& settings,
                                  unsigned lanes, unsigned threads,
                                  std::function<bool(std::size_t, const double*)> stopAfter = {},
                                  bool summarise = false, bool keepTables = true) {
    std::vector<Outcome> outcomes(runs.size());
    std::vector<int> reports(runs.size(), 0);
    std::mutex mutex;
    ManyRunsCalls calls;
    calls.prepare = [&](std::size_t i, SimulationState& state, Vector& y0) {
        prepare(runs[i], dataSet, settings, state, y0);
    };
    calls.done = [&](std::size_t i, ResultTable&& table) {
        std::lock_guard lock(mutex);
        ++reports[i];
        outcomes[i].table = std::move(table);
    };
    if (summarise) {
        calls.summarised = [&](std::size_t i, ResultTable&& table, const RowSummary& summary) {
            std::lock_guard lock(mutex);
            ++reports[i];
            outcomes[i].metrics = summary.metrics();
            outcomes[i].poleSlip = summary.poleSlip();
            outcomes[i].table = std::move(table);
        };
    }
    calls.failed = [&](std::size_t i, std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        ++reports[i];
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            recordFailure(e, outcomes[i]);
        }
    };
    calls.keepsTables = keepTables;
    calls.duration = [&](std::size_t i) { return runs[i].duration; };
    calls.adjust = [&](std::size_t i, RunSettings& own) { own.events = ParseEvents(runs[i].events); };
    calls.stopAfter = std::move(stopAfter);
    std::atomic<std::size_t> runsInLanes{0};
    RunMany(runs.size(), settings, calls, ManyRunsControl{threads, lanes, nullptr, &runsInLanes});
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(reports[i], 1) << "run " << i;
    // All but the one whose constants fault.
    EXPECT_EQ(runsInLanes.load(), lanes == 1 ? 0 : runs.size() - 1);
    return outcomes;
}

bool sameBits(const ResultTable& a, const ResultTable& b) {
    if (a.rowCount() != b.rowCount() || a.columnCount() != b.columnCount()) return false;
    // A failed run's table is empty and has no rows to compare.
    return a.rowCount() == 0 || std::memcmp(a.row(0), b.row(0), a.rowCount() * a.columnCount() * sizeof(double)) == 0;
}

// Compares every run of one configuration in lanes of each width with its scalar run; returns
// how many of the scalar runs failed. The widest lanes also summarise the rows as they are made,
// once keeping the tables and once not: the metrics and the pole slip must be those of the scalar
// run's whole table, a failure's time and row count those of the scalar failure.
int compareWithScalarRuns(const std::vector<RunCase>& runs, int dataSet, const RunSettings& settings,
                          const std::vector<unsigned>& widths) {
    const std::vector<Outcome> expected = scalarOutcomes(runs, dataSet, settings);
    std::vector<std::pair<unsigned, bool>> passes;  // lanes, whether the tables are kept
    for (unsigned lanes : widths) passes.emplace_back(lanes, true);
    passes.emplace_back(widths.back(), false);
    for (const auto& [lanes, keepTables] : passes) {
        const unsigned threads = lanes == 4 && settings.stepsPerSecond == 2000 ? 2 : 1;
        const bool summarise = lanes == widths.back();
        const std::vector<Outcome> actual =
            manyOutcomes(runs, dataSet, settings, lanes, threads, {}, summarise, keepTables);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE("lanes " + std::to_string(lanes) + ", tables kept " + std::to_string(keepTables) + ", run " +
                         std::to_string(i));
            EXPECT_EQ(actual[i].failed, expected[i].failed);
            EXPECT_EQ(actual[i].message, expected[i].message);
            EXPECT_EQ(std::memcmp(&actual[i].failureTime, &expected[i].failureTime, sizeof(double)), 0);
            EXPECT_EQ(actual[i].finishedRows, expected[i].finishedRows);
            EXPECT_EQ(actual[i].nonFiniteColumn, expected[i].nonFiniteColumn);
            if (keepTables)
                EXPECT_TRUE(sameBits(actual[i].table, expected[i].table));
            else
                EXPECT_TRUE(actual[i].table.empty());
            if (!summarise || expected[i].failed) continue;
            const RunMetrics metrics = MetricsOf(expected[i].table);
            EXPECT_EQ(std::memcmp(actual[i].metrics.data(), metrics.data(), sizeof metrics), 0);
            EXPECT_EQ(actual[i].poleSlip,
                      FirstPoleSlip(expected[i].table, FirstEventTime(ParseEvents(runs[i].events))));
        }
    }
    int failures = 0;
    for (const Outcome& outcome : expected) failures += outcome.failed ? 1 : 0;
    return failures;
}

// Every lane's table is its scalar run's to the last bit, and every failing lane ends with its
// scalar run's message: both data sets (two and three rotor circuits per axis), both models,
// both schemes, every step rate, both operating modes, lanes of SSE2 and AVX, one thread and two.
TEST(ManyRunsTest, EveryLaneGivesItsScalarRunBitForBit) {
    std::vector<unsigned> widths = {2};
    if (ProcessorHasAvx()) widths.push_back(4);
    int failures = 0;
    for (int dataSet : {1, 2}) {
        for (ProblemType type : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator}) {
            for (IntegrationScheme scheme : {IntegrationScheme::FourStage, IntegrationScheme::SixStage}) {
                for (int stepsPerSecond : {1000, 2000, 5000}) {
                    for (OperatingMode mode : {OperatingMode::PowerSystem, OperatingMode::Separate}) {
                        SCOPED_TRACE("data set " + std::to_string(dataSet) + ", type " +
                                     std::to_string(static_cast<int>(type)) + ", six-stage " +
                                     std::to_string(scheme == IntegrationScheme::SixStage) + ", " +
                                     std::to_string(stepsPerSecond) + " steps/s, separate " +
                                     std::to_string(mode == OperatingMode::Separate));
                        failures += compareWithScalarRuns(Runs, dataSet,
                                                          settingsFor(type, scheme, stepsPerSecond, mode), widths);
                    }
                }
            }
        }
    }
    EXPECT_GT(failures, 0);
}

// Runs with their own timed events, side by side: lanes whose events fall at different times
// (a fault cleared sooner or later), a ramp, a recorded profile, an opened breaker beside lanes
// still on the power system, a held and a fixed field, torque and reference steps, several
// events at one time, and lanes failing with events pending.
TEST(ManyRunsTest, EveryLaneWithEventsGivesItsScalarRunBitForBit) {
    const std::filesystem::path folder = test::EmptyTemporaryFolder("ManyRunsEvents");
    const std::string profile = (folder / "dip.csv").string();
    std::ofstream(profile) << "time,U\n0,1\n0.05,0.2\n0.2,0.4\n0.3,1\n";
    const std::vector<RunCase> runs = {
        {0, 0, 1.0, {"0.2:us=0.3", "0.35:us=1"}},
        {0, 0, 0.9, {"0.2:us=0.3", "0.31:us=1"}},
        {0, 0, 0.9, {"0.1:us=0.5", "0.3:us=ramp:1:0.2"}},
        {0, 0, 0.8, {"0.15:us=file:" + profile}},
        {0, 0, 0.7, {"0.25:open"}},
        {53, 0, 0.5, {"0.1:us=0.5"}},
        {0, 0, 0.8, {"0.2:field=hold", "0.4:tmr=0.5"}},
        {20, 0.0001, 0.8, {"0.3:us=0", "0.5:us=1"}},
        {0, 0, 0.6, {"0.1:field=1.5", "0.3:uref=1.05"}},
        {55, 0, 0.6, {"0.1:open"}},
        {22, 5, 1.2, {"0.3:us=0", "0.5:open", "0.9:us=1"}},
        {0, 0, 0.5, {"0:us=0.9", "0.2:us=0.2", "0.2:tmr=0.8"}},
        {21, -1e5, 1.0, {"0.05:uref=1.1"}},
        {7, 0, 0.4, {"0.1:open"}},
    };
    std::vector<unsigned> widths = {2};
    if (ProcessorHasAvx()) widths.push_back(4);
    int failures = 0;
    for (ProblemType type : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator}) {
        for (IntegrationScheme scheme : {IntegrationScheme::FourStage, IntegrationScheme::SixStage}) {
            for (int stepsPerSecond : {1000, 5000}) {
                for (OperatingMode mode : {OperatingMode::PowerSystem, OperatingMode::Separate}) {
                    SCOPED_TRACE("type " + std::to_string(static_cast<int>(type)) + ", six-stage " +
                                 std::to_string(scheme == IntegrationScheme::SixStage) + ", " +
                                 std::to_string(stepsPerSecond) + " steps/s, separate " +
                                 std::to_string(mode == OperatingMode::Separate));
                    failures += compareWithScalarRuns(runs, 1, settingsFor(type, scheme, stepsPerSecond, mode), widths);
                }
            }
        }
    }
    EXPECT_GT(failures, 0);
    std::filesystem::remove_all(folder);
}

// With the transformer on, lanes of different reactances side by side (none among them) through
// the collapse at 4 s, a voltage dip, an opened breaker and a diverging run.
TEST(ManyRunsTest, EveryLaneWithATransformerGivesItsScalarRunBitForBit) {
    const std::vector<RunCase> runs = {
        {58, 0.12, 4.3},
        {58, 0, 0.8},
        {58, 0.3, 0.9, {"0.2:us=0.3", "0.35:us=1"}},
        {58, 0.05, 0.7, {"0.25:open"}},
        {0, 0, 0.6, {"0.1:us=0.5"}},
        {20, 0.0001, 0.8},
        {58, 0.12, 0.5, {"0.1:field=1.5"}},
        {7, 0, 0.4},
    };
    std::vector<unsigned> widths = {2};
    if (ProcessorHasAvx()) widths.push_back(4);
    int failures = 0;
    for (int dataSet : {1, 2}) {
        for (ProblemType type : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator}) {
            for (IntegrationScheme scheme : {IntegrationScheme::FourStage, IntegrationScheme::SixStage}) {
                for (OperatingMode mode : {OperatingMode::PowerSystem, OperatingMode::Separate}) {
                    SCOPED_TRACE("data set " + std::to_string(dataSet) + ", type " +
                                 std::to_string(static_cast<int>(type)) + ", six-stage " +
                                 std::to_string(scheme == IntegrationScheme::SixStage) + ", separate " +
                                 std::to_string(mode == OperatingMode::Separate));
                    RunSettings settings = settingsFor(type, scheme, 1000, mode);
                    settings.transformer = true;
                    failures += compareWithScalarRuns(runs, dataSet, settings, widths);
                }
            }
        }
    }
    EXPECT_GT(failures, 0);
}

// The scalar run ended after its first row past `at`: its equations as they are, made a model
// that StopsEarly.
template <class Equations>
struct EndingAfter : Equations {
    double at;
    bool stopAfter(const double* row) const { return row[0] > at; }
};

// Runs ended early (after the first row past a time of their own) are their scalar runs ended
// there, in lanes or alone: some end early, some reach their end, some fail before their stop
// and keep their scalar failure, and some would fail after it and end as tables instead.
TEST(ManyRunsTest, RunsEndedEarlyAreTheirScalarRunsEndedThere) {
    RunSettings settings =
        settingsFor(ProblemType::NonlinearGenerator, IntegrationScheme::SixStage, 1000, OperatingMode::PowerSystem);
    const std::vector<RunCase>& runs = Runs;
    std::vector<double> stopAt(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        stopAt[i] = runs[i].duration * (i % 3 == 0 ? 0.3 : i % 3 == 1 ? 0.05 : 2);
    auto stop = [&](std::size_t i, const double* row) { return row[0] > stopAt[i]; };

    std::vector<Outcome> expected(runs.size());
    const std::vector<Outcome> whole = scalarOutcomes(runs, 1, settings);
    int stoppedBeforeFailing = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RunSettings own = settings;
        own.duration = runs[i].duration;
        SimulationState state;
        Vector y0;
        try {
            prepare(runs[i], 1, own, state, y0);
            ModelDerivative derivative(state, &own.events);
            expected[i].table = derivative.visit([&](auto& equations) {
                EndingAfter<std::remove_cvref_t<decltype(equations)>> f{equations, stopAt[i]};
                return RungeKuttaIntegrate(true, OutputStartColumn, f, y0, own.duration, StepCount(own));
            });
            stoppedBeforeFailing += whole[i].failed ? 1 : 0;
        } catch (const std::exception& e) {
            recordFailure(e, expected[i]);
        }
    }
    EXPECT_GT(stoppedBeforeFailing, 0);
    std::vector<unsigned> widths = {1, 2};
    if (ProcessorHasAvx()) widths.push_back(4);
    for (unsigned lanes : widths) {
        const std::vector<Outcome> actual = manyOutcomes(runs, 1, settings, lanes, 1, stop);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE("lanes " + std::to_string(lanes) + ", run " + std::to_string(i));
            EXPECT_EQ(actual[i].failed, expected[i].failed);
            EXPECT_EQ(actual[i].message, expected[i].message);
            EXPECT_TRUE(sameBits(actual[i].table, expected[i].table));
        }
    }
}

// A study with lanes gives every run's metrics and message exactly as one run at a time.
TEST(ManyRunsTest, StudyInLanesMatchesOneRunAtATime) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    RunSettings settings;
    settings.problemType = ProblemType::NonlinearGenerator;
    settings.duration = 1.0;
    const std::vector<int> columns = {20, 53};
    // J and TI: the third run fails in its first evaluation, the fifth diverges.
    const std::vector<double> values = {6100, 2.7, 5000, 2.0, 7000, 0.0, 6500, 3.0, 0.003, 2.7, 5500, 2.5, 6800, 2.2};
    StudyControl one;
    one.lanes = 1;
    StudyControl wide;
    wide.lanes = 0;
    wide.threads = 2;
    const std::vector<StudyRun> expected = RunStudy(table, settings, columns, values, one);
    const std::vector<StudyRun> actual = RunStudy(table, settings, columns, values, wide);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].failed, expected[i].failed) << i;
        EXPECT_EQ(actual[i].message, expected[i].message) << i;
        EXPECT_EQ(std::memcmp(actual[i].metrics.data(), expected[i].metrics.data(), sizeof(RunMetrics)), 0) << i;
        EXPECT_EQ(std::memcmp(&actual[i].failureTime, &expected[i].failureTime, sizeof(double)), 0) << i;
        EXPECT_EQ(actual[i].finishedRows, expected[i].finishedRows) << i;
        EXPECT_EQ(std::memcmp(&actual[i].poleSlipTime, &expected[i].poleSlipTime, sizeof(double)), 0) << i;
    }
    EXPECT_FALSE(expected[0].failed);
    EXPECT_TRUE(expected[2].failed);
    EXPECT_TRUE(expected[4].failed);
}

TEST(ManyRunsTest, LaneCountsAreOneTwoOrFour) {
    EXPECT_EQ(LaneWidth(1), 1u);
    EXPECT_EQ(LaneWidth(2), 2u);
    EXPECT_EQ(LaneWidth(4), ProcessorHasAvx() ? 4u : 2u);
    EXPECT_EQ(LaneWidth(0), LaneWidth(4));
    for (long long ok : {0, 1, 2, 4}) EXPECT_NO_THROW(CheckLaneCount(ok));
    for (long long bad : {3, 8, -1}) EXPECT_THROW(CheckLaneCount(bad), Error);
}

// Every front end's counts: threads beyond the cores would only queue for them (a million threads
// ran out of memory before the first run), so they are capped; a negative count is refused.
TEST(ManyRunsTest, ThreadCountsAreCappedAtTheCores) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(CheckedSpread(0, 0).threads, 0u);
    EXPECT_EQ(CheckedSpread(1, 2).threads, 1u);
    EXPECT_EQ(CheckedSpread(1, 2).lanes, 2u);
    EXPECT_EQ(CheckedSpread(cores, 0).threads, cores);
    EXPECT_EQ(CheckedSpread(1000000, 4).threads, cores);
    auto messageOf = [](long long threads, long long lanes) {
        try {
            CheckedSpread(threads, lanes);
        } catch (const Error& e) {
            return e.message();
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(messageOf(-1, 0), "The number of threads must be at least 1 (or 0 for one per core), not -1");
    EXPECT_EQ(messageOf(1, 3), "The number of lanes must be 1, 2 or 4 (or 0 for the widest), not 3");
}

}  // namespace
}  // namespace gentrans
