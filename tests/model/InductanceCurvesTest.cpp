/*
 * Checks the magnetising inductance curves that ShowInductances returns for both axes. One test
 * prepares a nonlinear generator from data set 1 and pins the curves' length, first values and
 * fall; the other asks for curves when the state has only seen an RLC circuit.
 */
#include "model/InductanceCurves.h"

#include <gtest/gtest.h>

#include "model/DataSets.h"

namespace gentrans {
namespace {

TEST(InductanceCurves, SixtyTwoFallingPointsPerCurve) {
    SimulationState state;
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    PreparationOptions options;
    options.problemType = ProblemType::NonlinearGenerator;
    options.dqSameNonlinearity = false;
    const InductanceCurves curves = ShowInductances(state, table, options);
    ASSERT_EQ(curves.x.size(), 62u);
    ASSERT_EQ(curves.ladr.size(), 62u);
    ASSERT_EQ(curves.laqr.size(), 62u);
    EXPECT_LT(curves.x.back(), 3.05);
    // At the first point the d curve is (0.49975 + 0.506) * 2.48, about 2.494, and the q curve
    // below about 2.503.
    EXPECT_EQ(curves.ladr[0], (1.0 / 2.001 + 0.506) * 2.48);
    EXPECT_EQ(curves.laqr[0], (1.0 / 1.831 + 0.463) * 2.48);
    for (std::size_t i = 1; i < 62; ++i) {
        EXPECT_LT(curves.ladr[i], curves.ladr[i - 1]);
        EXPECT_LT(curves.laqr[i], curves.laqr[i - 1]);
    }
    // The q curve starts above the d curve, so ending below it means the two cross.
    EXPECT_LT(curves.laqr.back(), curves.ladr.back());

    options.dqSameNonlinearity = true;
    const InductanceCurves same = ShowInductances(state, table, options);
    EXPECT_EQ(same.ladr, same.laqr);
}

TEST(InductanceCurves, RlcBeforeAnyGeneratorGivesZeros) {
    SimulationState state;
    ParameterTable table;
    for (int c = 0; c < 6; ++c) table.setCell(c, 1, "1");
    PreparationOptions options;
    options.problemType = ProblemType::RlcCircuit;
    const InductanceCurves curves = ShowInductances(state, table, options);
    EXPECT_EQ(curves.ladr, std::vector<double>(62, 0.0));
    EXPECT_EQ(curves.laqr, std::vector<double>(62, 0.0));
}

}  // namespace
}  // namespace gentrans
