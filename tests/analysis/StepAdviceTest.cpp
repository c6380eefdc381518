#include "analysis/StepAdvice.h"

#include <gtest/gtest.h>

#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

// The saturated machine's incremental inductances make its fastest mode four times faster
// than the linear machine's 50 Hz stator mode: 1 ms is too coarse for it, 0.5 ms is not.
TEST(StepAdvice, FiresWhereTheStepIsTooCoarseForTheFastestMode) {
    // clang-format off
    const struct { AnalysisCase analysisCase; int stepsPerSecond; bool resolved; double advised; } cases[] = {
        {{"default run", 0, ProblemType::LinearGenerator, false, {}}, 1000, true, 1e-3},
        {{"data set 2, linear", 1, ProblemType::LinearGenerator, false, {}}, 1000, true, 1e-3},
        {{"data set 2, saturated", 1, ProblemType::NonlinearGenerator, false, {}}, 1000, false, 0.5e-3},
        {{"data set 2, saturated, finer", 1, ProblemType::NonlinearGenerator, false, {}}, 2000, true, 0.5e-3},
        {{"data set 1, saturated", 0, ProblemType::NonlinearGenerator, false, {}}, 1000, false, 0.5e-3},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analysisCase.name);
        RunSettings settings = c.analysisCase.settings();
        settings.stepsPerSecond = c.stepsPerSecond;
        const StepAdvice advice = AdviseStep(c.analysisCase.table(), settings);
        EXPECT_EQ(advice.resolved, c.resolved) << "h |lambda| = " << advice.step * advice.fastestRate;
        EXPECT_EQ(advice.advisedStep, c.advised);
        // Never less than the 50 Hz stator mode, never beyond a tenth of a second.
        EXPECT_GT(advice.fastestRate, 300.0);
        EXPECT_LE(advice.fastestAt, 0.1 + 1e-9);
        if (!advice.resolved) {
            EXPECT_EQ(StepWarningText(advice, "--dt").rfind("warning: the step 1 ms does not resolve this model", 0),
                      0u);
        }
    }
}

TEST(StepAdvice, TheRlcCircuitIsLeftAlone) {
    RunSettings settings;
    settings.problemType = ProblemType::RlcCircuit;
    EXPECT_TRUE(AdviseStep(AnalysisCase{}.table(), settings).resolved);
}

}  // namespace
}  // namespace gentrans
