/*
 * Takes a parameter study through its stages. GridValues and RandomValues lay out the parameter
 * values run by run, RunStudy writes each run's values into the base table and simulates it, and
 * MetricsOf or RowSummary condenses a result table into RunMetrics. The yardstick for a study is
 * RunOnce: each run must equal the same table run alone, whatever the threads do. Number texts are
 * tested as well, because the comparison tables are filled through FormatRoundTrip and have to
 * start from the same bits as the study.
 */
#include "model/Study.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/ParameterNames.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

ParameterTable dataSet1() {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    return table;
}

// What first and second mean depends on the kind: the ends of a Grid of count points, the bounds
// of a Uniform draw, the mean and deviation of a Normal one. Values leaves them aside and uses its
// own list. With percent set they are changes relative to the base table's value.
VariedParameter varied(int column, VaryKind kind, double first, double second, int count = 0, bool percent = false) {
    VariedParameter parameter;
    parameter.column = column;
    parameter.kind = kind;
    parameter.first = first;
    parameter.second = second;
    parameter.count = count;
    parameter.percent = percent;
    return parameter;
}

TEST(NumberTextTest, RoundTripTextsReadBackExactly) {
    for (double value : {0.066, 2.7e-05, 270000000.0, -0.1, 1e300, 5e-324}) {
        const std::string text = FormatRoundTrip(value);
        EXPECT_EQ(text.find('.'), std::string::npos) << text;
        // Comparing the bits is stricter than ==, and the list reaches down to 5e-324, the
        // smallest positive double.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ParseNumber(text)), std::bit_cast<std::uint64_t>(value)) << text;
    }
    EXPECT_EQ(FormatRoundTrip(0.066), "0,066");
}

TEST(StudyPlanTest, GridVariesTheFirstParameterSlowest) {
    const ParameterTable table = dataSet1();
    VariedParameter ld1 = varied(37, VaryKind::Values, 0, 0);
    ld1.values = {0.05, 0.07};
    const VariedParameter tmr = varied(22, VaryKind::Grid, -10, 10, 3, true);
    const std::vector<double> values = GridValues({ld1, tmr}, table);
    // Two values per run, six runs. The percent grid has the points -10, 0 and 10, so a base of
    // -0.5 becomes about -0.45, -0.5 and -0.55. The products are spelled out because the vectors
    // are compared exactly, and another form could round differently.
    const std::vector<double> expected = {0.05, (-10 * 0.01 + 1) * -0.5, 0.05, -0.5, 0.05, (10 * 0.01 + 1) * -0.5,
                                          0.07, (-10 * 0.01 + 1) * -0.5, 0.07, -0.5, 0.07, (10 * 0.01 + 1) * -0.5};
    EXPECT_EQ(values, expected);
    EXPECT_EQ(GridRunCount({ld1, tmr}), 6u);

    const VariedParameter empty = varied(37, VaryKind::Grid, 0, 1, 0);
    EXPECT_THROW(GridValues({empty}, table), Error);
    // A random kind has no grid points, so GridValues refuses it just as it refuses a grid of no
    // points.
    const VariedParameter random = varied(37, VaryKind::Uniform, 0, 1);
    EXPECT_THROW(GridValues({random}, table), Error);
}

TEST(StudyPlanTest, RandomDrawsDependOnSeedRunAndPosition) {
    const ParameterTable table = dataSet1();
    const VariedParameter uniform = varied(37, VaryKind::Uniform, 0.05, 0.07);
    const VariedParameter normal = varied(20, VaryKind::Normal, 0, 5, 0, true);
    const std::vector<double> draws = RandomValues({uniform, normal}, table, 2000, 42);
    EXPECT_EQ(draws, RandomValues({uniform, normal}, table, 2000, 42));
    EXPECT_NE(draws, RandomValues({uniform, normal}, table, 2000, 43));
    // The first runs of a longer study are the runs of a shorter one.
    const std::vector<double> few = RandomValues({uniform, normal}, table, 10, 42);
    // This holds only while a draw does not depend on the number of runs; one that did would
    // change the earlier runs whenever a study is extended.
    EXPECT_TRUE(std::equal(few.begin(), few.end(), draws.begin()));

    double sum = 0, sumSquares = 0;
    for (std::size_t run = 0; run < 2000; ++run) {
        EXPECT_GE(draws[2 * run], 0.05);
        EXPECT_LT(draws[2 * run], 0.07);
        // Turns a draw back into its percent change from the base value 6100: 6405 would be +5.
        const double change = (draws[2 * run + 1] / 6100 - 1) * 100;
        sum += change;
        sumSquares += change * change;
    }
    // For 2000 draws of deviation 5 the mean scatters by about 0.11 and the deviation by about
    // 0.08, so the tolerances leave more than three times that. The seed is fixed, so the outcome
    // does not vary between test runs.
    EXPECT_NEAR(sum / 2000, 0, 0.4);
    EXPECT_NEAR(std::sqrt(sumSquares / 2000), 5, 0.3);
}

// GoogleTest builds a new fixture for each test, so what one test does to the settings or the base
// table does not reach the next. The short duration keeps the many simulations quick.
class StudyTest : public ::testing::Test {
protected:
    void SetUp() override { settings.duration = 0.2; }
    ParameterTable base = dataSet1();
    RunSettings settings;
};

TEST_F(StudyTest, RunsEqualSingleRunsInOrderAndFailuresAreRecorded) {
    const std::vector<int> columns = {37, 56};
    const std::vector<double> values = {0.05, 0.2, 0.06, 0.0, 0.07, 0.3};  // the middle run has Tw2 = 0
    StudyControl control;
    control.keepResults = true;
    // With two threads the runs may finish out of order; the checks by index below require the
    // results in the order of the values.
    control.threads = 2;
    const std::vector<StudyRun> runs = RunStudy(base, settings, columns, values, control);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[1].failed);
    ParameterTable failing = base;
    failing.setCell(37, 1, "0,06");
    failing.setCell(56, 1, "0");
    // The same faulty table run alone supplies the expected message, so the study has to pass on
    // the simulation's own words.
    try {
        RunOnce(failing, settings);
        ADD_FAILURE() << "Tw2 = 0 ran";
    } catch (const Error& e) {
        EXPECT_EQ(runs[1].message, e.what());
    }
    EXPECT_TRUE(std::isnan(runs[1].metrics[0]));
    for (std::size_t i : {0u, 2u}) {
        ParameterTable table = base;
        table.setCell(37, 1, FormatRoundTrip(values[2 * i]));
        table.setCell(56, 1, FormatRoundTrip(values[2 * i + 1]));
        const ResultTable single = RunOnce(table, settings);
        ASSERT_FALSE(runs[i].failed) << runs[i].message;
        ASSERT_EQ(runs[i].results.rowCount(), single.rowCount());
        // The rows lie one after another in memory, so a single range from row 0 covers the whole
        // table.
        EXPECT_TRUE(
            std::equal(single.row(0), single.row(0) + single.rowCount() * ResultColumnCount, runs[i].results.row(0)));
        const RunMetrics metrics = MetricsOf(single);
        EXPECT_EQ(std::memcmp(metrics.data(), runs[i].metrics.data(), sizeof metrics), 0);
    }
}

TEST_F(StudyTest, MetricsArePeaksFinalsAndTheLargestSwing) {
    ResultTable table(3, ResultColumnCount);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < ResultColumnCount; ++c) table(r, c) = 0.0;
    // time, then delta = 0.5, -2, 1 and If = 1, -3, 2
    const double delta[] = {0.5, -2, 1}, field[] = {1, -3, 2};
    for (std::size_t r = 0; r < 3; ++r) {
        table(r, 0) = 0.1 * static_cast<double>(r);
        table(r, 10) = delta[r];
        table(r, 2) = field[r];
    }
    const RunMetrics metrics = MetricsOf(table);
    const auto& names = StudyMetricNames();
    // A metric stands at the same index in RunMetrics as its name in StudyMetricNames; the name
    // asked for must be in that list.
    auto metric = [&](const std::string& name) {
        return metrics[static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin())];
    };
    // A peak keeps its sign: -3 wins over 2 by magnitude and is reported as -3.
    EXPECT_EQ(metric("peak_If"), -3);
    EXPECT_EQ(metric("final_If"), 2);
    EXPECT_EQ(metric("peak_delta"), -2);
    // The swing is measured from the first row, not from lowest to highest: from 0.5 to -2 is 2.5,
    // reached at 0.1 s, while the full span would be 3.
    EXPECT_EQ(metric("delta_swing"), 2.5);
    EXPECT_EQ(metric("delta_swing_time"), 0.1);
    EXPECT_EQ(metric("final_time"), 0.2);
}

// The peak is the first value of largest magnitude, bit for bit, in every column: a tie keeps the
// earlier value (3 before -3, 0.0 before -0.0), NaN is never taken and a NaN first row stays.
TEST_F(StudyTest, PeaksKeepTheFirstValueOfLargestMagnitude) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> columns = {
        {0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}, {3, -3, 3},      {-3, 3, 2},  {1, nan, 2},
        {nan, 5, -7},     {1, -inf, inf},    {2, 1e-300, -5}, {-1, 4, -4}, {0, 0, 1e308},
    };
    ResultTable table(3, ResultColumnCount);
    // 7 and 10 share no factor, so stepping by 7 visits all ten patterns in ten columns, and r + c
    // rotates each of them. Column 1 takes pattern 7 shifted by one: 1e-300, -5, 2, with the peak
    // -5.
    for (std::size_t c = 0; c < ResultColumnCount; ++c)
        for (std::size_t r = 0; r < 3; ++r) table(r, c) = columns[(c * 7) % columns.size()][(r + c) % 3];
    const RunMetrics metrics = MetricsOf(table);
    for (std::size_t c = 0; c < ResultColumnCount; ++c) {
        // A comparison with NaN is false on either side, so the strict > skips a later NaN, keeps
        // one in the first row and lets the earlier value win a tie.
        double expected = table(0, c);
        for (std::size_t r = 1; r < 3; ++r)
            if (std::fabs(table(r, c)) > std::fabs(expected)) expected = table(r, c);
        EXPECT_EQ(std::memcmp(&metrics[c], &expected, sizeof expected), 0) << "column " << c;
    }
}

// The summary a study takes row by row has the metrics of the whole table, NaN rows among them,
// and NaN throughout without rows or for a table that is not a generator's.
TEST_F(StudyTest, MetricsRowByRowAreThoseOfTheTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ResultTable table(5, ResultColumnCount);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < ResultColumnCount; ++c)
            table(r, c) = r == 2 ? nan : std::sin(static_cast<double>(3 * r + c)) * static_cast<double>(r + c);
    RowSummary summary;
    for (std::size_t r = 0; r < 5; ++r) summary.add(table.row(r));
    const RunMetrics metrics = summary.metrics();
    const RunMetrics whole = MetricsOf(table);
    EXPECT_EQ(std::memcmp(metrics.data(), whole.data(), sizeof metrics), 0);
    // The final values follow the peaks, one per column, so column 3's final is at
    // ResultColumnCount + 3.
    EXPECT_EQ(metrics[ResultColumnCount + 3], table(4, 3));
    for (const RunMetrics& none :
         {RowSummary().metrics(), MetricsOf(ResultTable()), MetricsOf(ResultTable(3, ResultColumnCount - 1))})
        EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](double m) { return std::isnan(m); }));
}

TEST_F(StudyTest, RefusesColumnsTheProblemDoesNotReadAndCancels) {
    const std::vector<double> values = {1.0};
    EXPECT_THROW(
        {
            try {
                // The inner try checks the message and throws again, so that EXPECT_THROW still
                // sees the exception and its type.
                RunStudy(base, settings, std::vector<int>{0}, values);
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "Parameter 0 cannot be varied for this problem type");
                throw;
            }
        },
        Error);

    // One column is varied, so these are 200 runs, enough to be still going when the first poll
    // comes.
    std::vector<double> many(200, 0.06);
    StudyControl control;
    control.pollInterval = std::chrono::milliseconds(1);
    std::size_t lastSeen = 0;
    control.poll = [&](std::size_t finished) {
        lastSeen = finished;
        // Returning false asks the study to stop, and RunStudy reports that by throwing
        // StudyCancelled.
        return false;
    };
    EXPECT_THROW(RunStudy(base, settings, std::vector<int>{37}, many, control), StudyCancelled);
    EXPECT_LT(lastSeen, 200u);
}

}  // namespace
}  // namespace gentrans
