#include "analysis/OpenCircuitCharacteristic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

// The points the model makes give its Lad back, for either problem type; the curve's U = 1 lies
// at the field current a steady separate run needs for U = 1.
TEST(OpenCircuitCharacteristic, FitOfTheModelsOwnPointsGivesItsLadBack) {
    for (ProblemType type : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator}) {
        const AnalysisCase machine{"DataSet1", 0, type, false, {{31, "2,1"}}};
        const ModelEvaluation model(machine.table(), machine.settings());
        const OpenCircuitCharacteristic occ = ModelOpenCircuitCharacteristic(model);
        EXPECT_NEAR(occ.points.back().U, 1.2, 1e-12);
        const OpenCircuitFit fit = FitOpenCircuitPoints(model, occ.points);
        EXPECT_NEAR(fit.Lad, 2.1, 1e-6 * 2.1);
        EXPECT_LT(fit.residual, 1e-12);
        EXPECT_EQ(occ.S10, occ.S12);  // a straight line: saturation follows the stator current
        if (type == ProblemType::LinearGenerator) {
            EXPECT_EQ(occ.S10, 0.0);
        }
    }
}

TEST(OpenCircuitCharacteristic, RefusesInconsistentPoints) {
    const AnalysisCase machine{"DataSet1", 0, ProblemType::LinearGenerator, false, {}};
    const ModelEvaluation model(machine.table(), machine.settings());
    // clang-format off
    const struct { std::vector<OpenCircuitPoint> points; const char* message; } cases[] = {
        {{{0.5, 0.7}}, "needs at least 2 points"},
        {{{0.5, 0.7}, {0.4, 0.8}}, "Open-circuit point 2: If and U must increase"},
        {{{0.5, 0.7}, {0.6, 0.7}}, "Open-circuit point 2: If and U must increase"},
        {{{-0.1, 0.7}, {0.6, 0.8}}, "Open-circuit point 1: If and U must not be negative"},
    };
    // clang-format on
    for (const auto& c : cases) {
        try {
            FitOpenCircuitPoints(model, c.points);
            ADD_FAILURE() << c.message;
        } catch (const AnalysisError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ParseOpenCircuitPoints("If,U\n0.1, 0.2\n\n0.2,0.4\n", "f").size(), 2u);
    EXPECT_THROW(ParseOpenCircuitPoints("If,U\n0.1;0.2\n", "f"), AnalysisError);
}

}  // namespace
}  // namespace gentrans
