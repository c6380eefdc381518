#include "analysis/OperatingPoint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "tests/analysis/AnalysisFixtures.h"
#include "model/ResultLayout.h"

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
        EXPECT_LT(std::abs(r[static_cast<std::size_t>(states[k])]), 1e-9 * scale[k]) << ResultColumnNames[static_cast<std::size_t>(states[k])];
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
        {"torque too large for the excitation", {"", 0, ProblemType::LinearGenerator, false, {}},
         "No operating point found: Newton's method did not converge"},
        {"separate operation with a torque", {"", 0, ProblemType::LinearGenerator, true, {}},
         "No steady state in separate operation: without stator current the torque Tmr = -0.5 is balanced only at w = "},
        {"separate operation without enough field", {"", 1, ProblemType::LinearGenerator, true, {}},
         "No operating point within the range of the control angle: beta would be "},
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

TEST(OperatingPoint, RlcCircuitIsRefused) {
    RunSettings settings;
    settings.problemType = ProblemType::RlcCircuit;
    EXPECT_THROW(ModelEvaluation(AnalysisCase{}.table(), settings), Error);
}

}  // namespace
}  // namespace gentrans
