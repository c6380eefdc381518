/*
 * Holds the computed standstill response of each test machine against a factored form built from
 * its exact standard parameters, and checks the frequency grid itself. One ModelEvaluation feeds
 * both sides: StandstillFrequencyResponse gives the curves, StandardParametersOf the poles and
 * zeros. The axis circuits are built separately, so that the limits can be taken at frequencies
 * far outside the grid.
 */
#include "analysis/FrequencyResponse.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

constexpr double Pi = 3.141592653589793;

class StandstillResponse : public ::testing::TestWithParam<AnalysisCase> {};

// The response is the operational inductance whose poles and zeros are the exact open- and
// short-circuit time constants: at every frequency of the test's grid it equals the factored form
// X (1 + sT')(1 + sT'')... / ((1 + sT'0)(1 + sT''0)...), and its limits are X and the last X.
TEST_P(StandstillResponse, LimitsAndCornersAreTheExactStandardParameters) {
    const ModelEvaluation model(GetParam().table(), GetParam().settings());
    const MachineStandardParameters exact = StandardParametersOf(model);
    const std::vector<double> grid = LogFrequencyGrid(0.001, 1000, 10);
    const FrequencyResponse response = StandstillFrequencyResponse(model, grid);
    const ModelConstantsRecord& c = model.constants();
    const AxisCircuit d = DAxisCircuit(model.inductanceParameters(), c.Lad, c.Rf, c.RD1, c.RD2);
    const AxisCircuit q = QAxisCircuit(model.inductanceParameters(), c.Laq, c.RQ1, c.RQ2, c.RQ3);
    struct Axis {
        const char* name;
        const AxisStandardParameters& parameters;
        const AxisCircuit& circuit;
        const std::vector<std::complex<double>>& values;
    };
    for (const Axis& axis : {Axis{"d", exact.exactD, d, response.Ld}, Axis{"q", exact.exactQ, q, response.Lq}}) {
        SCOPED_TRACE(axis.name);
        const AxisStandardParameters& p = axis.parameters;
        const double last = p.Xk[static_cast<std::size_t>(p.order - 1)];
        EXPECT_NEAR(OperationalInductance(axis.circuit, c.omegaN, 1e-9).real(), p.X, 1e-6 * p.X);
        EXPECT_NEAR(OperationalInductance(axis.circuit, c.omegaN, 1e9).real(), last, 1e-6 * last);
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // s is in rad/s, so the time constants count in seconds. An order of 2 multiplies X by
            // two factors, each with one zero and one pole.
            const std::complex<double> s(0.0, 2 * Pi * grid[i]);
            std::complex<double> factored = p.X;
            for (int k = 0; k < p.order; ++k)
                factored *=
                    (1.0 + s * p.Tk[static_cast<std::size_t>(k)]) / (1.0 + s * p.Tk0[static_cast<std::size_t>(k)]);
            // ASSERT leaves the whole test at the first miss: one wrong axis does not report up to
            // 61 failures, but the sG checks below are skipped too.
            ASSERT_LT(std::abs(axis.values[i] - factored), 1e-6 * std::abs(factored)) << "at " << grid[i] << " Hz";
        }
    }
    // sG rises as s G(0) with G(0) the field's coupling over its resistance, and tends to the
    // field's share of the stator current with every rotor circuit ideal.
    const double f = 1e-7;
    // Here s is so small that only the first-order term of sG counts: the imaginary part over the
    // per-unit angular frequency 2 pi f / omegaN leaves G(0), and the real part vanishes.
    const std::complex<double> low = ArmatureToFieldTransfer(d, c.omegaN, f);
    EXPECT_NEAR(low.imag() / (2 * Pi * f / c.omegaN), d.L[1][0] / c.Rf, 1e-4 * d.L[1][0] / c.Rf);
    EXPECT_NEAR(low.real(), 0.0, 1e-9);
    const int n = d.rotorCircuits;
    // Index 0 of the circuit matrix is the stator, hence the shift by one: Lrr is the rotor block
    // and Lr0 its coupling to the stator. At very high frequency the resistances no longer count,
    // so the inductances alone give the limit, and component 0 of the solution is the field's.
    Eigen::MatrixXd Lrr(n, n);
    Eigen::VectorXd Lr0(n);
    for (int i = 0; i < n; ++i) {
        Lr0(i) = d.L[static_cast<std::size_t>(i + 1)][0];
        for (int j = 0; j < n; ++j) Lrr(i, j) = d.L[static_cast<std::size_t>(i + 1)][static_cast<std::size_t>(j + 1)];
    }
    const double ideal = Lrr.ldlt().solve(Lr0)(0);
    const std::complex<double> high = ArmatureToFieldTransfer(d, c.omegaN, 1e9);
    EXPECT_NEAR(high.real(), ideal, 1e-6 * std::abs(ideal));
    EXPECT_NEAR(high.imag(), 0.0, 1e-6 * std::abs(ideal));
}

INSTANTIATE_TEST_SUITE_P(Machines, StandstillResponse,
                         ::testing::Values(AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}},
                                           AnalysisCase{"DataSet2", 1, ProblemType::LinearGenerator, false, {}},
                                           test::KundurMachine()),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(LogFrequencyGrid, TenPointsPerDecadeFromLowToHighBothIncluded) {
    const std::vector<double> grid = LogFrequencyGrid(0.001, 1000, 10);
    // Six decades of ten steps make 60 steps and 61 points, and index 10 lies one decade up, at
    // 0.01. A low end of 0 has no logarithm and one above the high end spans nothing; both give an
    // empty grid.
    ASSERT_EQ(grid.size(), 61u);
    EXPECT_DOUBLE_EQ(grid.front(), 0.001);
    EXPECT_DOUBLE_EQ(grid.back(), 1000.0);
    EXPECT_DOUBLE_EQ(grid[10], 0.01);
    EXPECT_TRUE(LogFrequencyGrid(0, 1, 10).empty());
    EXPECT_TRUE(LogFrequencyGrid(10, 1, 10).empty());
}

}  // namespace
}  // namespace gentrans
