/*
 * Runs whole commands through Calculate on data set 1 and checks what they leave behind: the
 * result table in the state, the swept cell of the parameter table, the calls an observer gets,
 * the summary, and the exception at a failure. The fixture fills table and settings; a test
 * changes some settings, calls Calculate and then reads state, table and observer. Several tests
 * call Calculate more than once on the same state and table, so what one command leaves behind is
 * where the next one starts. Numbers are mostly compared exactly or by memcmp, because equal input
 * has to give equal bits.
 */
#include "model/Calculate.h"

#include <gtest/gtest.h>

#include "core/Error.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/RunWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace gentrans {
namespace {

// Adds one entry per finished run to changes, rows and sweptCells, so the same index in the three
// vectors means the same run.
class RecordingObserver : public RunObserver {
public:
    void initialStateFormed(ProblemType type) override { initialStates.push_back(type); }
    void runFinished(const ResultTable& results, std::optional<double> change) override {
        changes.push_back(change);
        rows.push_back(results.rowCount());
        // Read during the callback, while the cell still holds the value this run was made with;
        // after a successful sweep the base value is back. Without a table an empty text keeps the
        // vectors equally long.
        sweptCells.push_back(table ? table->cell(column, 1) : "");
    }
    // Not owned, and null unless a test wants the swept cells; column then has to match
    // settings.sweepColumn.
    const ParameterTable* table = nullptr;
    int column = 0;
    std::vector<ProblemType> initialStates;
    std::vector<std::optional<double>> changes;
    std::vector<std::size_t> rows;
    std::vector<std::string> sweptCells;
};

// GoogleTest builds a new fixture for each test, so a cell or setting changed in one test does not
// reach the next.
class CalculateTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.writeGeneratorHeaders();
        LoadDataSet(table, 1);
        // At the default 1000 steps per second this gives 1000 steps, so 1001 rows with the
        // initial one.
        settings.duration = 1;
    }
    SimulationState state;
    ParameterTable table;
    RunSettings settings;
    RecordingObserver observer;
};

// Without a sweep there is one run, reported with no change value at all. Its row 0 is the initial
// state: speed at 2 pi times 50, columns 11 and 12 at pi/2, the other checked columns at zero.
TEST_F(CalculateTest, GeneratorRunStartsFromInitialState) {
    Calculate(state, table, settings, observer);
    ASSERT_EQ(state.StoredResults.rowCount(), 1001u);
    EXPECT_EQ(observer.changes, std::vector<std::optional<double>>{std::nullopt});
    const ResultTable& r = state.StoredResults;
    EXPECT_EQ(r(0, 9), 6.283185307179586 * 50);
    EXPECT_EQ(r(0, 11), 1.5707963267948966);
    EXPECT_EQ(r(0, 12), 1.5707963267948966);
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14, 15, 16, 17, 18, 19}) EXPECT_EQ(r(0, c), 0.0) << c;
}

// 5000 steps per second over 0.2 s are 1000 steps, and the initial row makes 1001.
TEST_F(CalculateTest, StepCountComesFromStepsPerSecondTimesDuration) {
    settings.stepsPerSecond = 5000;
    settings.duration = 0.2;
    Calculate(state, table, settings, observer);
    EXPECT_EQ(state.StoredResults.rowCount(), 1001u);
}

// The base value 0.06 is multiplied by 0.75, 1 and 1.25, which gives 0.045, 0.06 and 0.075. The
// cell returns to its base text at the end, while the prepared values in the state stay those of
// the last run.
TEST_F(CalculateTest, SweepRunsThreeTimesAndWritesBaseBack) {
    settings.sweepColumn = 37;
    // The band is a fraction of the base value, so 25 % is 0.25.
    settings.sweepBand = 25 * 0.01;
    observer.table = &table;
    observer.column = 37;
    Calculate(state, table, settings, observer);
    ASSERT_EQ(observer.changes.size(), 3u);
    EXPECT_EQ(ChangeText(observer.changes[0]), "change = -25,00 %");
    EXPECT_EQ(ChangeText(observer.changes[1]), "change = 0,00 %");
    EXPECT_EQ(ChangeText(observer.changes[2]), "change = 25,00 %");
    EXPECT_EQ(observer.sweptCells, (std::vector<std::string>{"0,045", "0,06", "0,075"}));
    EXPECT_EQ(table.cell(37, 1), "0,06");
    EXPECT_EQ(state.ParameterValues[37], 0.075) << "the last sweep value stays until the next preparation";
}

// With a band of zero the three sweep values would coincide, so a single run is made, and its
// change reads 0,00 %.
TEST_F(CalculateTest, ZeroBandIsOneRunReportedAsNoChange) {
    settings.sweepColumn = 37;
    settings.sweepBand = 0;
    Calculate(state, table, settings, observer);
    ASSERT_EQ(observer.changes.size(), 1u);
    EXPECT_EQ(ChangeText(observer.changes[0]), "change = 0,00 %");
}

TEST_F(CalculateTest, SweepNumberOutsideModelColumnsIsRefusedBeforeAnyRun) {
    // Column 0 exists in the table, as the RLC test writes to it, but it is refused here like the
    // numbers beyond the model's columns.
    for (int n : {0, 60, 100, -1}) {
        settings.sweepColumn = n;
        try {
            Calculate(state, table, settings, observer);
            FAIL() << n;
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "Parameter " + std::to_string(n) + " cannot be varied for this problem type");
        }
    }
    EXPECT_TRUE(observer.changes.empty());
    // The refusal must leave state and table usable: the same command without a sweep runs.
    settings.sweepColumn.reset();
    EXPECT_NO_THROW(Calculate(state, table, settings, observer));
}

TEST_F(CalculateTest, ZeroDurationFailsWithEmptyResultsAndFirstSweepValueLeft) {
    // Fills the stored results first, so that finding them empty below shows that the failing
    // command dropped the old table.
    Calculate(state, table, settings, observer);
    settings.duration = 0;
    settings.sweepColumn = 37;
    try {
        Calculate(state, table, settings, observer);
        FAIL();
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_TRUE(state.StoredResults.empty());
    // 0.75 times 0.06: a failing run leaves its sweep value in the cell, whereas a cancelled
    // command puts the base value back.
    EXPECT_EQ(table.cell(37, 1), "0,045");
}

TEST_F(CalculateTest, RlcRunStartsFromInitialChargeAndCurrent) {
    const char* values[] = {"10", "1", "0,1", "0,001", "0,002", "-0,5"};
    // The circuit takes its parameters from the first six columns; the last two, 0.002 and -0.5,
    // are the initial charge and current that row 0 must show in columns 1 and 2.
    for (int c = 0; c < 6; ++c) table.setCell(c, 1, values[c]);
    settings.problemType = ProblemType::RlcCircuit;
    Calculate(state, table, settings, observer);
    EXPECT_EQ(observer.initialStates, std::vector<ProblemType>{ProblemType::RlcCircuit});
    const ResultTable& r = state.StoredResults;
    EXPECT_EQ(r(0, 1), 0.002);
    EXPECT_EQ(r(0, 2), -0.5);
    // Samples 11 of the 1001 rows; the circuit has nothing to put into the columns from 3 on, so
    // they stay at zero.
    for (std::size_t i = 0; i < r.rowCount(); i += 97)
        for (int c = 3; c < 20; ++c) EXPECT_EQ(r(i, c), 0.0);
}

// The voltage fails after 4 s, so a run of 5 s ends with none. If that failure were written into
// the prepared constants, the second command would start without the power system and differ from
// the first.
TEST_F(CalculateTest, EachRunStartsWithThePowerSystem) {
    settings.duration = 5;
    Calculate(state, table, settings, observer);
    EXPECT_EQ(state.ModelConstants.Us, 15750.0) << "the failure after 4 s belongs to the run";
    EXPECT_EQ(state.StoredResults(5000, 15), 0.0);
    // A copy is needed, because the next command replaces the stored results.
    const ResultTable first = state.StoredResults;
    Calculate(state, table, settings, observer);
    for (std::size_t i = 0; i < first.rowCount(); i += 250)
        for (int c = 0; c < 20; ++c) ASSERT_EQ(state.StoredResults(i, c), first(i, c)) << "row " << i;
}

// A command watched from another thread makes the same tables to the bit, counts every step it
// makes, and on request ends with Cancelled and the swept cell back at its value.
TEST_F(CalculateTest, WatchedCommandGivesTheSameBitsCountsItsStepsAndCancels) {
    // Copies the table of each run, since the state holds just the last one after a sweep.
    struct Keep : RunObserver {
        std::vector<ResultTable> runs;
        void runFinished(const ResultTable& results, std::optional<double>) override { runs.push_back(results); }
    };
    settings.problemType = ProblemType::NonlinearGenerator;
    for (const bool sweep : {false, true}) {
        SCOPED_TRACE(sweep ? "sweep" : "single run");
        if (sweep) settings.sweepColumn = 22;
        Keep plain, watched;
        Calculate(state, table, settings, plain);
        std::atomic<bool> cancelled{false};
        std::atomic<std::int64_t> steps{0};
        Calculate(state, table, settings, watched, RunWatch{&cancelled, &steps});
        ASSERT_EQ(watched.runs.size(), plain.runs.size());
        for (std::size_t k = 0; k < plain.runs.size(); ++k) {
            ASSERT_EQ(watched.runs[k].rowCount(), plain.runs[k].rowCount());
            // Compares the whole table as one block, which relies on the rows lying one after the
            // other from row(0). Unlike ==, memcmp also tells 0.0 from -0.0.
            EXPECT_EQ(std::memcmp(watched.runs[k].row(0), plain.runs[k].row(0),
                                  plain.runs[k].rowCount() * plain.runs[k].columnCount() * sizeof(double)),
                      0);
        }
        // The counter adds up over the runs: 1000 for the single run, 3000 for the sweep.
        EXPECT_EQ(steps.load(), static_cast<std::int64_t>(StepCount(settings) * plain.runs.size()));

        const std::string swept = table.cell(22, 1);
        // Set before the command starts, so no run may finish and reach the observer. The null
        // step counter shows that a command can be cancelled without being counted.
        cancelled = true;
        Keep none;
        EXPECT_THROW(Calculate(state, table, settings, none, RunWatch{&cancelled, nullptr}), Cancelled);
        EXPECT_TRUE(none.runs.empty());
        EXPECT_EQ(table.cell(22, 1), swept);
    }
}

// The runs of a sweep go side by side; what the command shows must still be what one run after
// the other gives: the same tables in order, and at a failure only the runs before it.
TEST_F(CalculateTest, SweepGivesTheRunsOneByOneWouldGive) {
    struct Keep : RunObserver {
        std::vector<ResultTable> runs;
        void runFinished(const ResultTable& results, std::optional<double>) override { runs.push_back(results); }
    } kept;
    settings.problemType = ProblemType::NonlinearGenerator;
    settings.sweepColumn = 22;
    Calculate(state, table, settings, kept);
    ASSERT_EQ(kept.runs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ParameterTable single;
        single.writeGeneratorHeaders();
        LoadDataSet(single, 1);
        // Repeats how the sweep makes its value: the factor 0.75, 1 or 1.25 times the base,
        // written as text with 15 digits and parsed again by the run. Setting the unrounded
        // product instead could change the last bits. The base can be read from table because the
        // sweep has put it back.
        single.setCell(22, 1, FormatGeneral((1 + (k - 1) * 0.25) * ParseNumber(table.cell(22, 1)), 15));
        // A state and table of its own for each single run, so nothing from the sweep can help it
        // to agree.
        SimulationState alone;
        RunSettings one = settings;
        one.sweepColumn.reset();
        RecordingObserver ignored;
        Calculate(alone, single, one, ignored);
        ASSERT_EQ(alone.StoredResults.rowCount(), kept.runs[k].rowCount());
        EXPECT_EQ(std::memcmp(alone.StoredResults.row(0), kept.runs[k].row(0),
                              alone.StoredResults.rowCount() * ResultColumnCount * sizeof(double)),
                  0);
    }
    EXPECT_TRUE(std::memcmp(state.StoredResults.row(0), kept.runs[2].row(0), 16) == 0);
}

// A band of 1.0 gives the factors 0, 1 and 2, so the first run has no pole pairs and fails.
// Nothing is reported, and cell and prepared values stay at 0, as if the later runs had not been
// started.
TEST_F(CalculateTest, SweepEndsAtItsFirstFailingRunEvenWhenLaterRunsSucceed) {
    observer.table = &table;
    observer.column = 7;
    settings.sweepColumn = 7;  // pole pairs: none at -100 %
    settings.sweepBand = 1.0;
    EXPECT_THROW(Calculate(state, table, settings, observer), FloatingPointError);
    EXPECT_TRUE(observer.changes.empty());
    EXPECT_EQ(table.cell(7, 1), "0");
    EXPECT_EQ(state.ParameterValues[7], 0.0);
    EXPECT_TRUE(state.StoredResults.empty());
}

// Rows handed over as they are made, as the batch runner's CSV takes them.
struct Streaming : RunObserver {
    // Answering true makes Calculate hand the rows to rowsMade instead of keeping the whole table.
    bool streamsRows() const override { return true; }
    void rowsMade(const double* rows, std::size_t count, std::size_t width, std::optional<double> change) override {
        // A block belongs to a new run when its change differs from the last one. This works
        // because the runs of a sweep have different changes; changes.back() is reached only once
        // runs, and with it changes, has an entry.
        if (runs.empty() || change != changes.back()) {
            runs.emplace_back();
            changes.push_back(change);
        }
        runs.back().insert(runs.back().end(), rows, rows + count * width);
    }
    void runFinished(const ResultTable& results, std::optional<double> change) override {
        finished.push_back(change);
        // The largest table passed at the end of a run, which shows whether rows were kept after
        // all.
        largestKept = std::max(largestKept, results.rowCount());
    }
    std::vector<std::vector<double>> runs;
    std::vector<std::optional<double>> changes, finished;
    std::size_t largestKept = 0;
};

// Streamed runs hand over exactly the rows of the kept runs, in order, and keep no whole table:
// a nonlinear sweep of 5001 rows per run (beyond one window), with the collapse at 4 s.
TEST_F(CalculateTest, StreamedRunsHandOverTheKeptRunsRows) {
    struct Keep : RunObserver {
        std::vector<ResultTable> runs;
        void runFinished(const ResultTable& results, std::optional<double>) override { runs.push_back(results); }
    } kept;
    settings.problemType = ProblemType::NonlinearGenerator;
    settings.duration = 5;
    settings.sweepColumn = 22;
    // Each command writes to the swept cell, so the two work on separate tables.
    ParameterTable keptTable = table;
    const RunSummary keptSummary = Calculate(state, keptTable, settings, kept);
    Streaming streamed;
    SimulationState streamedState;
    const RunSummary summary = Calculate(streamedState, table, settings, streamed);
    ASSERT_EQ(streamed.runs.size(), 3u);
    EXPECT_EQ(streamed.finished, streamed.changes);
    EXPECT_EQ(summary.rowCount, keptSummary.rowCount);
    EXPECT_EQ(summary.runCount, 3);
    EXPECT_EQ(table.cell(22, 1), keptTable.cell(22, 1));
    // A run has 5001 rows, so a kept table of at most 4096 cannot be the whole run.
    EXPECT_LE(streamed.largestKept, 4096u);
    for (std::size_t k = 0; k < 3; ++k) {
        const ResultTable& whole = kept.runs[k];
        // Asserted before the memcmp, which would otherwise read past the end of a shorter table.
        ASSERT_EQ(streamed.runs[k].size(), whole.rowCount() * ResultColumnCount) << k;
        EXPECT_EQ(std::memcmp(streamed.runs[k].data(), whole.row(0), streamed.runs[k].size() * sizeof(double)), 0) << k;
    }
}

// A failing sweep leaves what the side-by-side sweep leaves.
TEST_F(CalculateTest, StreamedSweepEndsAtItsFirstFailingRun) {
    Streaming streamed;
    settings.sweepColumn = 7;
    settings.sweepBand = 1.0;
    EXPECT_THROW(Calculate(state, table, settings, streamed), FloatingPointError);
    EXPECT_TRUE(streamed.finished.empty());
    EXPECT_EQ(table.cell(7, 1), "0");
    EXPECT_EQ(state.ParameterValues[7], 0.0);
}

// The row count is that of one run also in a sweep: 301 after three runs, not 903. The step size
// must be the very double that stands as the time in row 1.
TEST_F(CalculateTest, SummaryTellsWhatTheCommandDid) {
    settings.duration = 0.3;
    RunSummary summary = Calculate(state, table, settings, observer);
    EXPECT_EQ(summary.runCount, 1);
    EXPECT_EQ(summary.stepCount, 300);
    EXPECT_EQ(summary.rowCount, state.StoredResults.rowCount());
    EXPECT_EQ(summary.stepSize, 0.3 / 300);
    EXPECT_EQ(summary.stepSize, state.StoredResults(1, 0));
    settings.sweepColumn = 37;
    summary = Calculate(state, table, settings, observer);
    EXPECT_EQ(summary.runCount, 3);
    EXPECT_EQ(summary.rowCount, 301u);
}

// What scripts and the analysis read: the right-hand side of a prepared model at any state,
// the same numbers a run integrates.
TEST_F(CalculateTest, PreparedModelGivesTheDerivativeTheRunIntegrates) {
    for (ProblemType type : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator}) {
        settings.problemType = type;
        // One step, so the table has just the rows 0 and 1.
        settings.duration = 0.001;
        Calculate(state, table, settings, observer);
        const PreparedModel& model = state;
        Vector y = InitialState(model, type);
        std::vector<double> out(ResultColumnCount);
        // Fills a whole row: derivatives below OutputStartColumn, outputs from there on. The state
        // is passed as writable because an evaluation may limit the control angle in it.
        model.derivative(0.0, y.data(), out.data());
        // Row 1 holds the outputs of the initial state.
        for (int c = OutputStartColumn; c < ResultColumnCount; ++c) EXPECT_EQ(out[c], state.StoredResults(1, c)) << c;
        EXPECT_EQ(out[0], 0.0);
    }
    // A model that no command has prepared must refuse with an Error rather than compute from
    // unset constants.
    const PreparedModel unprepared;
    std::vector<double> y(ResultColumnCount), out(ResultColumnCount);
    EXPECT_THROW(unprepared.derivative(0.0, y.data(), out.data()), Error);
}

}  // namespace
}  // namespace gentrans
