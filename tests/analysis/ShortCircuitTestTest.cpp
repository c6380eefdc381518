#include "analysis/ShortCircuitTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "analysis/OperatingPoint.h"
#include "core/Error.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

constexpr double Omega = 2 * 3.141592653589793 * 50;

// The standard's own form, with a dc component and no second harmonic: the envelopes of the
// peaks and the least-squares fit give the parameters back.
TEST(ShortCircuitEnvelopes, PeaksAndFitRecoverTheStandardForm) {
    EnvelopeParameters truth;
    truth.X1 = 0.3, truth.X2 = 0.2, truth.T1 = 1.2, truth.T2 = 0.04, truth.dcInitial = -4.5, truth.Ta = 0.25;
    const double U = 1.0, Xd = 1.8;
    std::vector<double> time, current;
    for (int i = 0; i <= 20000; ++i) {
        const double t = i * 2e-4;
        time.push_back(t);
        current.push_back(AcEnvelope(truth, U, Xd, t) * std::cos(Omega * t) + DcComponent(truth, t));
    }
    const Envelopes e = EnvelopesOf(time, current);
    ASSERT_GT(e.time.size(), 190u);
    // The separated envelopes interpolate the lower one between its peaks: close once the
    // subtransient term has gone.
    for (std::size_t k = 0; k < e.time.size(); ++k) {
        if (e.time[k] < 0.2) continue;
        ASSERT_NEAR(e.ac[k], AcEnvelope(truth, U, Xd, e.time[k]), 5e-4) << "at " << e.time[k];
        ASSERT_NEAR(e.dc[k], DcComponent(truth, e.time[k]), 5e-4) << "at " << e.time[k];
    }
    const EnvelopeParameters start = GraphicalEnvelopeParameters(e, U, Xd);
    EXPECT_NEAR(start.T1, truth.T1, 0.1 * truth.T1);
    const EnvelopeParameters fit = FitEnvelopes(e, U, Xd, start);
    for (auto [value, expected] : {std::pair{fit.X1, truth.X1},
                                   {fit.X2, truth.X2},
                                   {fit.T1, truth.T1},
                                   {fit.T2, truth.T2},
                                   {fit.Ta, truth.Ta},
                                   {fit.dcInitial, truth.dcInitial}})
        EXPECT_NEAR(value, expected, 1e-2 * std::abs(expected));  // the subtransient term's first peaks interpolated
    EXPECT_LT(fit.acResidual, 1e-3);
}

TEST(ShortCircuitEnvelopes, TooFewPeaksAreRefused) {
    Envelopes e{{0.01, 0.03}, {5, 4}, {1, 1}};
    EXPECT_THROW(GraphicalEnvelopeParameters(e, 1, 2), AnalysisError);
}

// The simulated test against the exact parameters of the same circuit. Which quantities the
// two-exponential form can reproduce depends on the machine: data set 1's damper D1 is slower
// than its field, so X''d lies 0.25 % below X'd and the subtransient term carries 0.3 % of the
// current: T''d is then out of reach of any envelope. Data set 2 has three d-axis circuits.
struct ShortCircuitCase {
    AnalysisCase machine;
    bool subtransientTimeConstant;  // T''d within 2 %
    bool subtransientAndTa;         // X''d and Ta within 2 %
};

class SimulatedShortCircuit : public ::testing::TestWithParam<ShortCircuitCase> {};

TEST_P(SimulatedShortCircuit, ReproducesTheExactParametersWithinTwoPercent) {
    const ShortCircuitCase& c = GetParam();
    RunSettings settings = c.machine.settings();
    settings.stepsPerSecond = 5000;
    const ShortCircuitTestResult result = RunShortCircuitTest(c.machine.table(), settings, 3.0);
    EXPECT_NEAR(result.U, 1.0, 1e-6);
    for (const ShortCircuitRow& row : ShortCircuitRows(result)) {
        const bool checked = row.name == "X'd" || row.name == "T'd" ||
                             (row.name == "T''d" ? c.subtransientTimeConstant : c.subtransientAndTa);
        if (checked) {
            EXPECT_NEAR(row.test, row.exact, 0.02 * row.exact) << row.name;
        }
    }
    // Phase a carries the whole dc component, the other two share it: the three sum to zero.
    const PhaseCurrents& i = result.currents;
    for (std::size_t k = 0; k < i.time.size(); k += 97) ASSERT_NEAR(i.a[k] + i.b[k] + i.c[k], 0.0, 1e-12);
    // Its start is the current of the last (subtransient) reactance.
    const AxisStandardParameters& d = result.exact.exactD;
    const double last = d.Xk[static_cast<std::size_t>(d.order - 1)];
    EXPECT_NEAR(result.fitted.dcInitial, -1 / last, 0.02 / last);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, SimulatedShortCircuit,
    ::testing::Values(
        ShortCircuitCase{test::KundurMachine(), true, true},
        ShortCircuitCase{AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}, false, true},
        ShortCircuitCase{AnalysisCase{"DataSet2", 1, ProblemType::LinearGenerator, false, {}}, false, false}),
    [](const auto& testCase) { return testCase.param.machine.name; });

TEST(SimulatedShortCircuit, RefusesATestWithoutField) {
    AnalysisCase noField{"NoField", 0, ProblemType::LinearGenerator, false, {{36, "0"}}};
    EXPECT_THROW(RunShortCircuitTest(noField.table(), noField.settings(), 1.0), AnalysisError);
    EXPECT_THROW(RunShortCircuitTest(AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}.table(),
                                     RunSettings{}, 0.0),
                 AnalysisError);
}

// A set flag gives no result; one never set gives the test's own numbers.
TEST(SimulatedShortCircuit, ACancelledTestEndsWithoutAResult) {
    const AnalysisCase machine{"DataSet1", 0, ProblemType::LinearGenerator, false, {}};
    std::atomic<bool> cancelled{false};
    const ShortCircuitTestResult plain = RunShortCircuitTest(machine.table(), machine.settings(), 1.0);
    const ShortCircuitTestResult flagged = RunShortCircuitTest(machine.table(), machine.settings(), 1.0, &cancelled);
    EXPECT_EQ(plain.fitted.X1, flagged.fitted.X1);
    EXPECT_EQ(plain.fitted.T2, flagged.fitted.T2);
    EXPECT_EQ(plain.fitted.Ta, flagged.fitted.Ta);
    cancelled = true;
    try {
        RunShortCircuitTest(machine.table(), machine.settings(), 1.0, &cancelled);
        ADD_FAILURE() << "not cancelled";
    } catch (const Cancelled& e) {
        EXPECT_EQ(e.message(), "The short-circuit test was cancelled");
    }
}

}  // namespace
}  // namespace gentrans
