/*
 * Tests the transformer option by comparing whole result tables. dataSet supplies a table with a
 * chosen reactance in column 58, RunOnce or RunMany simulates it with settings.transformer on or
 * off, and sameBits decides whether two results are identical. The option must change nothing at
 * zero reactance, the reactance must count only with the option on, and runs computed side by side
 * must equal a single one. A negative reactance has to be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/Error.h"
#include "model/Calculate.h"
#include "model/DataSets.h"
#include "model/ManyRuns.h"
#include "model/Scenario.h"

namespace gentrans {
namespace {

ParameterTable dataSet(int number, const char* xtraf) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, number);
    table.setCell(58, 1, xtraf);
    return table;
}

// The sizes are compared first because memcmp reads as many bytes as the first table holds.
// Comparing bytes also tells 0.0 from -0.0 and lets equal NaNs match, which == on doubles would
// not.
bool sameBits(const ResultTable& a, const ResultTable& b) {
    return a.rowCount() == b.rowCount() && a.columnCount() == b.columnCount() &&
           std::memcmp(a.row(0), b.row(0), a.rowCount() * a.columnCount() * sizeof(double)) == 0;
}

// With Xtraf_r = 0 the transformer adds nothing: every entry of every row has the bits of the
// run without it, through the collapse at 4 s, a fault and its clearing, and separate work.
TEST(Transformer, OfNoReactanceGivesTheRunWithoutItBitForBit) {
    struct Case {
        int dataSet;
        ProblemType problem;
        IntegrationScheme scheme;
        OperatingMode mode;
        std::vector<std::string> events;
    };
    const auto linear = ProblemType::LinearGenerator;
    const auto saturated = ProblemType::NonlinearGenerator;
    const auto rk4 = IntegrationScheme::FourStage;
    const auto rk6 = IntegrationScheme::SixStage;
    const auto grid = OperatingMode::PowerSystem;
    const auto separate = OperatingMode::Separate;
    // clang-format off
    const Case cases[] = {
        {1, linear,    rk6, grid,     {}},
        {1, linear,    rk4, grid,     {}},
        {2, saturated, rk6, grid,     {}},
        {2, saturated, rk4, grid,     {}},
        {1, saturated, rk6, grid,     {"4:us=0", "4.1:us=1"}},
        {2, linear,    rk6, separate, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataSet) + (c.problem == linear ? " linear" : " saturated") +
                     (c.scheme == rk4 ? " rk4" : " rk6") + (c.mode == grid ? " grid" : " separate"));
        RunSettings settings;
        settings.problemType = c.problem;
        settings.scheme = c.scheme;
        settings.operatingMode = c.mode;
        // The end lies beyond 4 s so that the collapse, or the fault at 4 s and its clearing at
        // 4.1 s, falls within the run.
        settings.duration = 4.5;
        settings.events = ParseEvents(c.events);
        ParameterTable table = dataSet(c.dataSet, "0");
        const ResultTable without = RunOnce(table, settings);
        // Only this switch differs between the two runs; the table and all other settings stay the
        // same.
        settings.transformer = true;
        const ResultTable with = RunOnce(table, settings);
        EXPECT_TRUE(sameBits(without, with));
    }
}

TEST(Transformer, ReactanceChangesTheRunOnlyWhenTheOptionIsOn) {
    RunSettings settings;
    settings.duration = 2.0;
    ParameterTable zero = dataSet(1, "0");
    ParameterTable some = dataSet(1, "0,12");
    const ResultTable reference = RunOnce(zero, settings);
    // The table's column is never read without the option.
    EXPECT_TRUE(sameBits(reference, RunOnce(some, settings)));
    settings.transformer = true;
    const ResultTable with = RunOnce(some, settings);
    // The same row index is used in both tables below, so the test must stop here if their lengths
    // differ.
    ASSERT_EQ(with.rowCount(), reference.rowCount());
    const std::size_t last = with.rowCount() - 1;
    EXPECT_GT(std::abs(with(last, 10) - reference(last, 10)), 1e-3);  // delta
}

// A study's runs with a transformer reactance go in lanes; each equals its run alone.
TEST(Transformer, StudyRunsEqualTheirRunsAlone) {
    RunSettings settings;
    settings.duration = 0.5;
    settings.transformer = true;
    ParameterTable table = dataSet(1, "0,12");
    const ResultTable alone = RunOnce(table, settings);
    // The vector has its full size before the runs start, so each result goes to its own run's
    // place in whatever order the runs finish.
    std::vector<ResultTable> tables(4);
    ManyRunsCalls calls;
    // Each run prepares itself from its own copy, so the shared table stays as it was for the runs
    // after it.
    calls.prepare = [&](std::size_t, SimulationState& state, Vector& y0) {
        ParameterTable copy = table;
        y0 = PrepareSingleRun(state, copy, settings);
    };
    calls.done = [&](std::size_t run, ResultTable&& results) { tables[run] = std::move(results); };
    // Throwing the failure again makes the test fail with the cause instead of with a comparison
    // against an empty table.
    calls.failed = [](std::size_t, std::exception_ptr failure) { std::rethrow_exception(failure); };
    // Four lanes on one thread for four runs let all of them go side by side in a single group.
    RunMany(tables.size(), settings, calls, {.threads = 1, .lanes = 4});
    for (const ResultTable& t : tables) EXPECT_TRUE(sameBits(alone, t));
}

TEST(Transformer, NegativeReactanceIsRefusedNamingTheColumn) {
    RunSettings settings;
    settings.transformer = true;
    ParameterTable table = dataSet(1, "-0,1");
    try {
        RunOnce(table, settings);
        FAIL() << "no error";
    } catch (const Error& e) {
        // Only the part with the column's number and heading is looked for, so the rest of the
        // message may change freely.
        EXPECT_NE(e.message().find("Parameter 58 (Xtraf_r [-])"), std::string::npos) << e.message();
    }
}

}  // namespace
}  // namespace gentrans
