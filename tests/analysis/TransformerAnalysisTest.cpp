#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "model/ResultLayout.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

constexpr double Xtraf = 0.12;

struct Analysed {
    OperatingPoint point;
    SmallSignalModel linear;
};

Analysed analyse(const ModelEvaluation& model) {
    Analysed a{FindOperatingPoint(model), {}};
    a.linear = AnalyseSmallSignal(model, a.point);
    return a;
}

const Mode& electromechanical(const SmallSignalModel& linear) {
    return linear.modes.at(static_cast<std::size_t>(linear.electromechanicalMode));
}

class TransformerOperatingPoint : public ::testing::TestWithParam<test::AnalysisCase> {};

// The steady state by hand (currents into the machine, dampers without current, w = omegaS):
// on the power system's side the stator and the transformer form one reactance per axis,
//   ud_s = R id - (w/omegaN)(Lq + Ls + Xtraf) iq,   uq_s = R iq + (w/omegaN)((Ld + Ls + Xtraf) id + Ld If),
// with Ld = Lad, Lq = Laq in the linear model (checked there); the
// terminals lie behind the transformer, ut = us + j(w/omegaN) Xtraf i in the rotor frame, and
// the regulator holds the terminal voltage: alfa = beta = K (Ut - Ug_zad_r) with IU = 0. A run
// from the point stays there.
TEST_P(TransformerOperatingPoint, FollowsThePhasorDiagramWithTheTransformersReactance) {
    // The data sets hold the system's voltage at nearly full field; behind the transformer the
    // regulator needs a lower reference to have room.
    test::AnalysisCase withReactance = GetParam();
    withReactance.cells.emplace_back(57, "0,9");
    withReactance.cells.emplace_back(58, "0,12");
    RunSettings settings = GetParam().settings();
    settings.transformer = true;
    const ModelEvaluation model(withReactance.table(), settings);
    const Analysed a = analyse(model);
    const ModelConstantsRecord& c = model.constants();
    ASSERT_EQ(c.Lt, Xtraf);

    const Vector& y = a.point.state;
    const double id = y[1], iq = y[5], field = y[2] + y[3] + y[4], w = y[9], delta = y[10];
    EXPECT_NEAR(w, c.omegaS, 1e-9 * c.omegaS);
    const double usd = -c.Us * std::sin(delta) / c.Ub;
    const double usq = c.Us * std::cos(delta) / c.Ub;
    const double scale = std::hypot(usd, usq);
    if (!model.nonlinear()) {
        EXPECT_NEAR(usd, c.R * id - (w / c.omegaN) * (c.Laq + c.Ls + Xtraf) * iq, 1e-9 * scale);
        EXPECT_NEAR(usq, c.R * iq + (w / c.omegaN) * ((c.Lad + c.Ls + Xtraf) * id + c.Lad * field), 1e-9 * scale);
    }
    const double utd = usd + (w / c.omegaN) * Xtraf * iq;
    const double utq = usq - (w / c.omegaN) * Xtraf * id;
    const double Ut = std::hypot(utd, utq) / std::sqrt(3.0);
    EXPECT_NEAR(a.point.terminalVoltage, Ut, 1e-9 * Ut);
    EXPECT_GT(std::abs(Ut - scale / std::sqrt(3.0)), 1e-3);  // not the power system's voltage
    EXPECT_NEAR(y[11], c.K * (Ut - c.Ug_zad_r), 1e-9 * std::max(1.0, std::abs(y[11])));
    EXPECT_NEAR(y[12], y[11], 1e-9);

    // Every mode is found, by central differences.
    std::size_t eigenvalues = 0;
    for (const Mode& mode : a.linear.modes) eigenvalues += mode.eigenvalue.imag() > 0 ? 2 : 1;
    EXPECT_EQ(eigenvalues, a.linear.states.size());
    EXPECT_FALSE(a.linear.analyticJacobian);
    ASSERT_GE(a.linear.electromechanicalMode, 0);
    EXPECT_GT(electromechanical(a.linear).frequencyHz, 0.1);

    // A run from the point stays there: the run's equations are those the point solves.
    const ResultTable run = model.run(a.point.runStart, 1.0);
    for (std::size_t row = 0; row < run.rowCount(); ++row)
        for (std::size_t k = 1; k < ResultColumnCount; ++k) {
            const double reference = a.point.runStart[k];
            ASSERT_LE(std::abs(run(row, k) - reference), 1e-6 * std::max(1.0, std::abs(reference)))
                << ResultColumnNames[k] << " at t = " << run(row, 0);
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformerOperatingPoint, ::testing::ValuesIn(test::SteadyCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// With no reactance the analysis is the one without the transformer, to the bit.
TEST(TransformerOperatingPoint, OfNoReactanceIsThePointWithoutIt) {
    for (const test::AnalysisCase& c : test::SteadyCases()) {
        SCOPED_TRACE(c.name);
        RunSettings settings = c.settings();
        settings.transformer = true;
        const ModelEvaluation with(c.table(), settings);
        const ModelEvaluation without(c.table(), c.settings());
        const Analysed a = analyse(with);
        const Analysed b = analyse(without);
        EXPECT_EQ(a.point.state, b.point.state);
        EXPECT_EQ(a.point.runStart, b.point.runStart);
        EXPECT_EQ(a.linear.A, b.linear.A);
    }
}

}  // namespace
}  // namespace gentrans
