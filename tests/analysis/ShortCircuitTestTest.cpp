#include "analysis/ShortCircuitTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/ShortCircuitScenario.h"
#include "core/Error.h"
#include "model/ModelConstants.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

using test::AnalysisCase;

constexpr double Omega = 2 * 3.141592653589793 * 50;

// A rotor-frame current of known parts: the standard's ac form along d, a quadrature term, and a
// stator flux at rest (mu = -1/Ta - j Delta) with its second harmonic. The separation gives each
// part back at every sample, the fit the parameters.
TEST(ShortCircuitEnvelopes, SeparationAndFitRecoverKnownParts) {
    EnvelopeParameters truth;
    truth.X1 = 0.3, truth.X2 = 0.2, truth.T1 = 1.2, truth.T2 = 0.03, truth.Ta = 0.25;
    const double U = 1.0, Xd = 1.8, delta = 0.6;
    const std::complex<double> mu(-1 / truth.Ta, -delta), b(-5.0, 0.4), a(0.7, -0.9);
    const auto quadrature = [](double t) { return 0.3 * std::exp(-t / 0.004); };
    PhaseCurrents i;
    for (int k = 0; k <= 15000; ++k) {
        const double t = k * 2e-4, theta = Omega * t;
        const std::complex<double> turn = std::polar(1.0, theta);
        const std::complex<double> z =
            -std::sqrt(3.0) * std::complex<double>(AcEnvelope(truth, U, Xd, t), quadrature(t)) +
            a * std::exp(std::conj(mu) * t) * turn + b * std::exp(mu * t) * std::conj(turn);
        i.time.push_back(t), i.d.push_back(z.real()), i.q.push_back(z.imag()), i.theta.push_back(theta);
    }
    const Envelopes e = EnvelopesOf(i, Omega);
    ASSERT_EQ(e.time.size(), i.time.size());
    for (std::size_t k = 0; k < e.time.size(); ++k) {
        ASSERT_NEAR(e.ac[k], AcEnvelope(truth, U, Xd, e.time[k]), 1e-5) << "at " << e.time[k];
        ASSERT_NEAR(e.quadrature[k], quadrature(e.time[k]), 1e-5) << "at " << e.time[k];
    }
    ASSERT_GT(e.dc.size(), 11000u);                         // down to 1e-4 of its start, 9 Ta
    EXPECT_GT(e.dcTime.front(), 0.03);                      // not before the filter has left the short behind
    const double dcInitial = std::abs(b) / std::sqrt(3.0);  // phase a's share at the short, -Re(b)/sqrt(3) > 0
    for (std::size_t k = 0; k < e.dc.size(); ++k) {         // the vector's magnitude, not a phase's turning share
        const double expected = dcInitial * std::exp(-e.dcTime[k] / truth.Ta);
        ASSERT_NEAR(e.dc[k], expected, 1e-4 * expected) << "at " << e.dcTime[k];
    }

    const EnvelopeParameters start = GraphicalEnvelopeParameters(e, U, Xd);
    EXPECT_NEAR(start.T1, truth.T1, 0.1 * truth.T1);
    const EnvelopeParameters fit = FitEnvelopes(e, U, Xd, start);
    for (auto [value, expected] : {std::pair{fit.X1, truth.X1},
                                   {fit.X2, truth.X2},
                                   {fit.T1, truth.T1},
                                   {fit.T2, truth.T2},
                                   {fit.Ta, truth.Ta},
                                   {fit.dcInitial, dcInitial}})
        EXPECT_NEAR(value, expected, 1e-4 * std::abs(expected));
    EXPECT_NEAR(fit.kappa, 0.0, 1e-4);
    EXPECT_LT(fit.acResidual, 1e-5);
}

TEST(ShortCircuitEnvelopes, TooFewPointsAreRefused) {
    Envelopes e{{0.01, 0.03}, {5, 4}, {0, 0}, {0.01, 0.03}, {1, 1}};
    EXPECT_THROW(GraphicalEnvelopeParameters(e, 1, 2), AnalysisError);
    PhaseCurrents shortRecord;
    for (int k = 0; k < 200; ++k)
        shortRecord.time.push_back(k * 2e-4), shortRecord.d.push_back(1), shortRecord.q.push_back(0),
            shortRecord.theta.push_back(Omega * k * 2e-4);
    EXPECT_THROW(EnvelopesOf(shortRecord, Omega), AnalysisError);
}

// The simulated test against the exact parameters of the same circuit, every one within 2 %.
// Data set 1: its subtransient step is 0.25 % of the current, next to the q axis' transients that
// the stator resistance couples into Id (the quadrature term of the fit; without it T''d comes out
// 13 % short even from the exact currents). Data set 2 has three d-axis circuits: its X''d and
// T''d are X'''d and T'''d, the step of its middle circuit (1 % of the transient one) goes into
// the two exponentials (+1.9 % in T''d, +1.8 % from the exact three-exponential envelope
// itself); its Ta is 11 % above X2/(omegaN R), its Q3 damper being no short circuit at 50 Hz.
class SimulatedShortCircuit : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(SimulatedShortCircuit, ReproducesTheExactParametersWithinTwoPercent) {
    const AnalysisCase& machine = GetParam();
    RunSettings settings = machine.settings();
    settings.stepsPerSecond = 5000;
    const ShortCircuitTestResult result = RunShortCircuitTest(machine.table(), settings, 3.0);
    EXPECT_NEAR(result.U, 1.0, 1e-6);
    const std::vector<ShortCircuitRow> rows = ShortCircuitRows(result);
    ASSERT_EQ(rows.size(), 5u);
    for (const ShortCircuitRow& row : rows) EXPECT_NEAR(row.test, row.exact, 0.02 * row.exact) << row.name;
    // Phase a carries the whole dc component, the other two share it: the three sum to zero.
    const PhaseCurrents& i = result.currents;
    for (std::size_t k = 0; k < i.time.size(); k += 97) ASSERT_NEAR(i.a[k] + i.b[k] + i.c[k], 0.0, 1e-12);
    // The fitted ac envelope starts where the separated one does.
    EXPECT_NEAR(AcEnvelope(result.fitted, result.U, result.Xd, 0.0),
                result.envelopes.ac[0] + result.fitted.kappa * result.envelopes.quadrature[0],
                0.01 * result.envelopes.ac[0]);
}

INSTANTIATE_TEST_SUITE_P(Machines, SimulatedShortCircuit,
                         ::testing::Values(test::KundurMachine(),
                                           AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}},
                                           AnalysisCase{"DataSet2", 1, ProblemType::LinearGenerator, false, {}}),
                         [](const auto& testCase) { return testCase.param.name; });

// The decay of the dc component from the eigenvalues: the armature time constant X2/(omegaN R)
// where every rotor circuit is ideal at rotor frequency, above it where a damper is not.
TEST(SimulatedShortCircuit, DcDecayIsTheStatorTransientsEigenvalue) {
    for (const auto& [machine, above] :
         {std::pair{test::KundurMachine(), 0.004},
          {AnalysisCase{"DataSet1", 0, ProblemType::LinearGenerator, false, {}}, 0.0025},
          {AnalysisCase{"DataSet2", 1, ProblemType::LinearGenerator, false, {}}, 0.1136}}) {
        const ModelEvaluation model(machine.table(), machine.settings());
        const ModelConstantsRecord& c = model.constants();
        const MachineStandardParameters p = StandardParametersOf(model);
        const double Ta = StatorDcTimeConstant(DAxisCircuit(model.inductanceParameters(), c.Lad, c.Rf, c.RD1, c.RD2),
                                               QAxisCircuit(model.inductanceParameters(), c.Laq, c.RQ1, c.RQ2, c.RQ3),
                                               c.R, c.omegaN, 1.0);
        EXPECT_NEAR(Ta / p.Ta - 1, above, 0.0005) << machine.name;
    }
}

// The drive's huge inertia leaves no unknown that moves the step of w by a rounding; its start was
// once refused at 0.5 ms ("no fixed point") although w moved by 3e-15 of itself a step.
TEST(SimulatedShortCircuit, NoLoadStartResolvesAtEveryStep) {
    for (const ProblemType problem : {ProblemType::LinearGenerator, ProblemType::NonlinearGenerator})
        for (const int set : {0, 1})
            for (const int stepsPerSecond : {1000, 2000, 5000}) {
                const AnalysisCase machine{"DataSet", set, problem, false, {}};
                RunSettings settings = machine.settings();
                settings.stepsPerSecond = stepsPerSecond;
                EXPECT_NO_THROW(MakeShortCircuitScenario(machine.table(), settings, 1.0))
                    << "data set " << set + 1 << ", " << stepsPerSecond << " steps/s, problem "
                    << static_cast<int>(problem);
            }
}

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
