#include "analysis/SteadyStart.h"

#include <gtest/gtest.h>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "core/Error.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

class SteadyStartTest : public ::testing::TestWithParam<AnalysisCase> {};

// The analysis' single step is the run's own step, bit for bit, also where the duration is no
// whole number of nominal steps (the run then stretches its step): the steady start is the
// fixed point of the step the run takes.
TEST_P(SteadyStartTest, AnalysisStepIsTheRunsStep) {
    const ParameterTable table = GetParam().table();
    RunSettings settings = GetParam().settings();
    settings.stepsPerSecond = 5000;
    settings.duration = 0.0107;  // 53 steps of 0.000201886... s
    const ModelEvaluation model(table, settings);
    const Vector y0 = model.defaultStart();
    RunSettings run = settings;
    run.initialState = y0;
    ParameterTable copy = table;
    const ResultTable results = RunOnce(copy, run);
    EXPECT_EQ(model.stepSize(), results(1, 0));
    const Vector step = model.step(y0);
    for (std::size_t c = 0; c < ResultColumnCount; ++c) EXPECT_EQ(step[c], results(1, c)) << "column " << c;
}

// A steady start replaces the model's own start with the operating point's run start; a zero
// start leaves the settings as they are, so a default run is unchanged.
TEST_P(SteadyStartTest, ResolvedOnlyForASteadyStart) {
    const ParameterTable table = GetParam().table();
    RunSettings settings = GetParam().settings();
    ResolveStart(settings, table);
    EXPECT_FALSE(settings.initialState.has_value());

    settings.start = StartKind::Steady;
    ResolveStart(settings, table);
    ASSERT_TRUE(settings.initialState.has_value());
    EXPECT_EQ(*settings.initialState, FindOperatingPoint(ModelEvaluation(table, GetParam().settings())).runStart);
}

INSTANTIATE_TEST_SUITE_P(SteadyCases, SteadyStartTest, ::testing::ValuesIn(test::SteadyCases()),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(SteadyStartRow, RunRefusesASteadyStartWithoutIt) {
    const AnalysisCase steady = test::SteadyCases()[0];
    ParameterTable table = steady.table();
    RunSettings settings = steady.settings();
    settings.start = StartKind::Steady;
    try {
        RunOnce(table, settings);
        ADD_FAILURE() << "ran from zero currents";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "A steady start needs the operating point's row as the initial state");
    }
}

}  // namespace
}  // namespace gentrans
