#include "analysis/SmallSignal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "model/NumberText.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

class Modes : public ::testing::TestWithParam<AnalysisCase> {};

// The linear model on the power system has an analytic Jacobian; the others are checked
// against central differences with a quarter of the step.
TEST_P(Modes, JacobiansAgreeAndEveryModeIsAccountedFor) {
    const ModelEvaluation model(GetParam().table(), GetParam().settings());
    const SmallSignalModel linear = AnalyseSmallSignal(model, FindOperatingPoint(model));
    EXPECT_EQ(linear.analyticJacobian, GetParam().problemType == ProblemType::LinearGenerator);
    EXPECT_LT(linear.jacobianDiscrepancy, 1e-6);
    std::size_t eigenvalues = 0;
    for (const Mode& mode : linear.modes) {
        eigenvalues += mode.eigenvalue.imag() > 0 ? 2 : 1;
        double sum = 0;
        for (double p : mode.participation) sum += p;
        EXPECT_NEAR(sum, 1.0, 1e-12);
        EXPECT_FALSE(mode.dominantStates.empty());
    }
    EXPECT_EQ(eigenvalues, linear.states.size());
    ASSERT_GE(linear.electromechanicalMode, 0);
    // The lags after the regulator are decoupled on a stiff power system: -1/Tw1 and -1/Tw2.
    auto has = [&](double lambda, const char* state) {
        for (const Mode& mode : linear.modes)
            if (std::abs(mode.eigenvalue - std::complex<double>(lambda, 0)) < 1e-9 && mode.dominantStates == state)
                return true;
        return false;
    };
    EXPECT_TRUE(has(-10.0, "alfa"));
    EXPECT_TRUE(has(-5.0, "beta"));
}

// A 1 % step of the mechanical torque from the operating point swings the rotor at the
// electromechanical mode: frequency and damping fitted from the run agree within 2 %. At the
// finest step (0.2 ms): the run drives the circuits with the voltages stored one step earlier,
// a delay that at 1 ms lowers the fitted damping by about 6 %.
TEST_P(Modes, TorqueStepOscillatesAtTheElectromechanicalMode) {
    RunSettings settings = GetParam().settings();
    settings.stepsPerSecond = 5000;
    const ModelEvaluation model(GetParam().table(), settings);
    const OperatingPoint point = FindOperatingPoint(model);
    const SmallSignalModel linear = AnalyseSmallSignal(model, point);
    const Mode& em = linear.modes[static_cast<std::size_t>(linear.electromechanicalMode)];

    const double Tmr = model.constants().Tmr;
    const double stepped = Tmr != 0 ? Tmr * 1.01 : 0.01;
    const ResultTable run = model.run(point.runStart, 4.0, 22, FormatGeneral(stepped, 15));
    // w every 10 ms from 0.5 s, when the fast stator and damper modes have died away.
    std::vector<double> t, w;
    for (std::size_t row = 2500; row + 1 < run.rowCount(); row += 50) {
        t.push_back(run(row, 0));
        w.push_back(run(row, 9));
    }
    const FittedOscillation fit = FitDampedOscillation(t, w, 6, em.frequencyHz);
    EXPECT_NEAR(fit.frequencyHz, em.frequencyHz, 0.02 * em.frequencyHz);
    EXPECT_NEAR(fit.dampingRatio, em.dampingRatio, 0.02 * std::abs(em.dampingRatio));
}

INSTANTIATE_TEST_SUITE_P(Cases, Modes, ::testing::ValuesIn(test::SteadyCases()),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(Modes, FitRecoversAKnownDampedOscillation) {
    std::vector<double> t, y;
    for (int k = 0; k < 400; ++k) {
        t.push_back(0.01 * k);
        y.push_back(3.0 + 0.2 * std::exp(-0.7 * t.back()) * std::cos(2 * 3.141592653589793 * 1.5 * t.back() + 0.3) +
                    0.1 * std::exp(-2.0 * t.back()));
    }
    const FittedOscillation fit = FitDampedOscillation(t, y, 4, 1.4);
    EXPECT_NEAR(fit.frequencyHz, 1.5, 1e-6);
    EXPECT_NEAR(fit.sigma, -0.7, 1e-6);
}

TEST(Modes, LocusCarriesOneEntryPerValueAndTheMessagesOfMissingPoints) {
    const AnalysisCase c = test::SteadyCases()[0];
    const auto locus = EigenvalueLocus(c.table(), c.settings(), 22, {-0.1, -0.05, -0.5});
    ASSERT_EQ(locus.size(), 3u);
    EXPECT_TRUE(locus[0].message.empty());
    EXPECT_FALSE(locus[0].modes.empty());
    // Less torque, a smaller angle: the electromechanical mode moves.
    EXPECT_NE(locus[0].modes[static_cast<std::size_t>(locus[0].electromechanicalMode)].eigenvalue,
              locus[1].modes[static_cast<std::size_t>(locus[1].electromechanicalMode)].eigenvalue);
    EXPECT_TRUE(locus[2].modes.empty());
    EXPECT_NE(locus[2].message.find("No operating point"), std::string::npos);
}

}  // namespace
}  // namespace gentrans
