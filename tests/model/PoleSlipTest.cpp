#include "model/PoleSlip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "model/DataSets.h"
#include "model/ResultLayout.h"
#include "model/RowSummary.h"
#include "model/Study.h"

namespace gentrans {
namespace {

ResultTable angles(std::initializer_list<std::pair<double, double>> timeAndDelta) {
    ResultTable table(timeAndDelta.size(), ResultColumnCount);
    std::size_t r = 0;
    for (const auto& [t, delta] : timeAndDelta) {
        for (std::size_t c = 0; c < static_cast<std::size_t>(ResultColumnCount); ++c) table(r, c) = 0.0;
        table(r, 0) = t;
        table(r, 10) = delta;
        ++r;
    }
    return table;
}

// The band is pi around the angle of the last row at or before the disturbance; the first row
// beyond it is the slip, whichever way the rotor goes.
TEST(PoleSlip, FirstRowOutsideTheBandAroundThePreFaultAngle) {
    const double pi = std::numbers::pi;
    EXPECT_FALSE(FirstPoleSlip(angles({{0, 9.0}, {1, 0.5}, {2, 0.5 + pi}, {3, 0.5 - pi}}), 1.0));
    EXPECT_EQ(FirstPoleSlip(angles({{0, 9.0}, {1, 0.5}, {2, 1.0}, {3, 0.5 + std::nextafter(pi, 4.0)}}), 1.0), 3.0);
    EXPECT_EQ(FirstPoleSlip(angles({{0, 0.0}, {1, 0.5}, {2, -3.0}, {3, 0.0}}), 1.5), 2.0);
    // A disturbance before the first row: the first row's angle; a large swing before the
    // disturbance does not count.
    EXPECT_EQ(FirstPoleSlip(angles({{0, 0.0}, {1, 4.0}}), -1.0), 1.0);
    EXPECT_FALSE(FirstPoleSlip(angles({{0, 0.0}, {1, 4.0}, {2, 4.5}}), 1.0));
    EXPECT_FALSE(FirstPoleSlip(ResultTable(), 1.0));
}

// A study summarises its runs row by row as they are made (model/RowSummary.h): the same slip as
// FirstPoleSlip over the whole table, for disturbances before, at, between and after the rows,
// NaN angles and times among them.
TEST(PoleSlip, SummaryRowByRowFindsTheSameSlip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ResultTable> tables = {
        angles({{0, 0.0}, {1, 0.5}, {2, 4.0}, {3, -3.0}, {4, 0.0}}),
        angles({{0, nan}, {1, 0.5}, {2, 4.0}}),
        angles({{0, 0.0}, {1, nan}, {2, 4.0}, {3, 9.0}}),
        angles({{0, 0.0}, {nan, 5.0}, {2, 4.0}, {3, 0.5}}),
        angles({{0, 1.0}, {1, inf}, {2, 1.0}}),
        angles({{0, 1.0}}),
        ResultTable(),
    };
    // A slip at a NaN time is still a slip.
    auto same = [](std::optional<double> a, std::optional<double> b) {
        return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
    };
    int slips = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        for (double disturbance : {-1.0, 0.0, 0.5, 1.0, 2.0, 2.5, 3.0, inf, nan}) {
            RowSummary summary(disturbance);
            for (std::size_t r = 0; r < tables[t].rowCount(); ++r) summary.add(tables[t].row(r));
            const std::optional<double> expected = FirstPoleSlip(tables[t], disturbance);
            EXPECT_TRUE(same(summary.poleSlip(), expected)) << "table " << t << ", disturbance " << disturbance;
            EXPECT_TRUE(same(RowSummaryOf(tables[t], disturbance).poleSlip(), expected));
            slips += expected ? 1 : 0;
        }
    }
    EXPECT_GT(slips, 10);
}

RunSettings faultStudy() {
    RunSettings settings;
    settings.duration = 4.0;
    settings.events = ParseEvents({"2:us=0", "2.1:us=1"});
    return settings;
}

// A short fault cleared in time keeps the machine in step; a long one slips. The study varies the
// fault's duration and reports each run's slip.
TEST(PoleSlip, StudyOfTheFaultDurationFindsTheSlippingRuns) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 2);
    const RunSettings settings = faultStudy();
    std::vector<EventQuantity> quantities = {*FindEventQuantity("fault.duration", settings.events)};
    const std::vector<double> durations = {0.1, 0.2, 0.3, 0.6};
    const std::vector<StudyRun> runs = RunStudy(table, settings, {}, durations, StudyControl{}, quantities);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_TRUE(std::isnan(runs[0].poleSlipTime));
    EXPECT_TRUE(std::isnan(runs[1].poleSlipTime));
    EXPECT_GT(runs[2].poleSlipTime, 2.4);
    EXPECT_GT(runs[3].poleSlipTime, 2.0);
    for (const StudyRun& run : runs) EXPECT_FALSE(run.failed) << run.message;

    // The same run made alone slips at the same time.
    RunSettings alone = faultStudy();
    alone.events[1].time = 2.0 + 0.3;
    ParameterTable copy = table;
    EXPECT_EQ(FirstPoleSlip(RunOnce(copy, alone), 2.0), runs[2].poleSlipTime);

    // A duration that puts the events out of order fails that run only, naming it.
    quantities[0] = *FindEventQuantity("event2.time", settings.events);
    const std::vector<StudyRun> moved =
        RunStudy(table, settings, {}, std::vector<double>{1.5, 2.2}, StudyControl{}, quantities);
    EXPECT_TRUE(moved[0].failed);
    EXPECT_EQ(moved[0].message, "event2.time = 1.5: the events '2:us=0' and '2.1:us=1' are then out of time order");
    EXPECT_FALSE(moved[1].failed);
}

}  // namespace
}  // namespace gentrans
