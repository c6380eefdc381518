#include "analysis/OperatingPoint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "model/ResultLayout.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

class SteadyStart : public ::testing::TestWithParam<AnalysisCase> {};

// At the operating point every derivative is a rounding error of its own size, and a run
// started from it keeps every variable until the power system fails.
TEST_P(SteadyStart, DerivativesVanishAndRunStaysFlatUntilFailure) {
    const ModelEvaluation model(GetParam().table(), GetParam().settings());
    const OperatingPoint point = FindOperatingPoint(model);

    Vector y = point.state;
    const Vector r = ConsistentDerivative(model, y);
    const std::vector<double> scale = DerivativeScales(model, point.state);
    const std::vector<int> states = ActiveStates(model);
    for (std::size_t k = 0; k < states.size(); ++k)
        EXPECT_LT(std::abs(r[static_cast<std::size_t>(states[k])]), 1e-9 * scale[k])
            << ResultColumnNames[static_cast<std::size_t>(states[k])];
    EXPECT_GT(point.distanceFromDefaultStart, 0.1) << "the default start is no steady state";

    const ResultTable run = model.run(point.runStart, 4.0);
    for (std::size_t row = 0; row < run.rowCount(); ++row)
        for (std::size_t c = 1; c < ResultColumnCount; ++c) {
            const double reference = point.runStart[c];
            ASSERT_LE(std::abs(run(row, c) - reference), 1e-6 * std::max(1.0, std::abs(reference)))
                << ResultColumnNames[c] << " at t = " << run(row, 0);
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, SteadyStart, ::testing::ValuesIn(test::SteadyCases()),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(OperatingPoint, RunFromTheEquationsOwnZeroDriftsByTheIntegratorsStageOutputs) {
    const AnalysisCase c = test::SteadyCases()[0];
    const ModelEvaluation model(c.table(), c.settings());
    const OperatingPoint point = FindOperatingPoint(model);
    // The stages see the stored outputs advanced by c h: the regulator output alfa settles
    // near K h U / 2 instead of 0, which is why runs start from runStart.
    EXPECT_GT(point.runStartOffset, 1e-3);
    EXPECT_LT(point.runStartOffset, 1e-2);
}

TEST(OperatingPoint, MissingSteadyStatesAreReportedWithTheReason) {
    // clang-format off
    const struct { const char* name; AnalysisCase analysisCase; const char* message; } cases[] = {
        {"torque beyond the pull-out torque", {"", 0, ProblemType::LinearGenerator, false, {}},
         "No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque; the largest torque this "
         "machine carries at this excitation is about -0.179"},
        {"saturated, beyond the pull-out torque", {"", 1, ProblemType::NonlinearGenerator, false, {{22, "0,3"}}},
         "No operating point: the torque Tmr = 0.3 lies beyond the pull-out torque; the largest torque this "
         "machine carries at this excitation is about 0.249"},
        {"separate operation with a torque", {"", 0, ProblemType::LinearGenerator, true, {}},
         "No steady state in separate operation: without stator current the torque Tmr = -0.5 is balanced only at w = "},
        {"separate operation without enough field", {"", 0, ProblemType::LinearGenerator, true, {{22, "0"}}},
         "No operating point: full field (beta = 0) gives U = 0.4586, below the reference Ug_zad_r = 1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModelEvaluation model(c.analysisCase.table(), c.analysisCase.settings());
        try {
            FindOperatingPoint(model);
            ADD_FAILURE() << "an operating point was found";
        } catch (const AnalysisError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// The search keeps every equilibrium it meets and chooses the stable one on the branch from no
// load; the first converging guess, the one chosen before, is unstable or out of range here.
TEST(OperatingPoint, SearchChoosesTheStableEquilibriumOnTheBranchFromNoLoad) {
    // clang-format off
    const struct { AnalysisCase analysisCase; int entry; double expected; std::size_t atLeast; } cases[] = {
        // The damped Newton failed from every guess: the torque-angle curve finds the point.
        {{"saturated, driven", 1, ProblemType::NonlinearGenerator, false, {{22, "-0,1"}}}, 10, -0.660217, 3},
        // The default start converges to an unstable point at delta = -0.00103.
        {{"saturated, no load", 1, ProblemType::NonlinearGenerator, false, {{22, "0"}}}, 10, -0.130825, 4},
        // The first guess converges to beta = -5.16, out of range.
        {{"separate, strong field", 0, ProblemType::LinearGenerator, true, {{22, "0"}, {51, "4"}}}, 12, 0.539763, 2},
        {{"linear, driven", 0, ProblemType::LinearGenerator, false, {{22, "-0,1"}}}, 10, -0.592562, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analysisCase.name);
        const ModelEvaluation model(c.analysisCase.table(), c.analysisCase.settings());
        const OperatingPoint point = FindOperatingPoint(model);
        EXPECT_NEAR(point.state[static_cast<std::size_t>(c.entry)], c.expected, 1e-6);
        EXPECT_TRUE(point.stable);
        EXPECT_LT(point.largestRealPart, 0.0);
        EXPECT_GE(point.equilibria.size(), c.atLeast);
        ASSERT_LT(point.chosen, point.equilibria.size());
        EXPECT_EQ(point.equilibria[point.chosen].state, point.state);
        bool unstableOrOutOfRange = false;
        for (const Equilibrium& e : point.equilibria) {
            EXPECT_EQ(e.stable, e.largestRealPart < UnstableRealPart);
            unstableOrOutOfRange = unstableOrOutOfRange || !e.stable || !e.controlAngleInRange;
        }
        EXPECT_TRUE(unstableOrOutOfRange);
    }
}

// The point the default start reaches is kept in the list with its growth rate.
TEST(OperatingPoint, UnstableEquilibriaAreKeptWithTheirGrowthRate) {
    const AnalysisCase c{"", 1, ProblemType::NonlinearGenerator, false, {{22, "0"}}};
    const ModelEvaluation model(c.table(), c.settings());
    const OperatingPoint point = FindOperatingPoint(model);
    bool unstableNearZero = false;
    for (const Equilibrium& e : point.equilibria)
        unstableNearZero =
            unstableNearZero || (std::abs(e.state[10] + 0.0010287) < 1e-6 && !e.stable && e.largestRealPart > 0.019);
    EXPECT_TRUE(unstableNearZero);
}

TEST(OperatingPoint, RlcCircuitIsRefused) {
    RunSettings settings;
    settings.problemType = ProblemType::RlcCircuit;
    EXPECT_THROW(ModelEvaluation(AnalysisCase{}.table(), settings), Error);
}

}  // namespace
}  // namespace gentrans
