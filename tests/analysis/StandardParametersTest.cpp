#include "analysis/StandardParameters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "core/Error.h"
#include "model/DataSets.h"

namespace gentrans {
namespace {

constexpr double OmegaN60 = 2 * 3.14159265358979323846 * 60;

// P. Kundur, "Power System Stability and Control", McGraw-Hill 1994, Examples 3.1 and 3.2:
// the 555 MVA, 24 kV, 60 Hz two-pole turbine generator. The book gives its standard parameters
// (Ld = 1.81, L'd = 0.30, L''d = 0.23, Lq = 1.76, L'q = 0.65, L''q = 0.25, T'd0 = 8.0 s,
// T''d0 = 0.03 s, T'q0 = 1.0 s, T''q0 = 0.07 s, Ll = 0.15) and the circuit values derived from
// them (Lad = 1.66, Lfd = 0.165, Rfd = 0.0006, L1d = 0.1713, R1d = 0.0284; Laq = 1.61,
// L1q = 0.7252, R1q = 0.00619, L2q = 0.125, R2q = 0.02368) side by side.
InductanceParameters kundurMachine() {
    InductanceParameters p;
    p.modelType = 2;
    p.Ls = 0.15;
    p.Lsf = 0.165;
    p.LD1 = 0.1713;
    p.LQ1 = 0.7252;
    p.LQ2 = 0.125;
    return p;
}

struct Expected {
    double X, X1, X2, T10, T20;
};

void expectWithin(double value, double expected, double relative, const char* name) {
    EXPECT_NEAR(value, expected, relative * std::abs(expected)) << name << " = " << value;
}

TEST(StandardParameters, ClassicalReproducesKundursMachineWithinOnePercent) {
    const InductanceParameters p = kundurMachine();
    const auto d = ClassicalStandardParameters(DAxisCircuit(p, 1.66, 0.0006, 0.0284, 0), OmegaN60);
    const auto q = ClassicalStandardParameters(QAxisCircuit(p, 1.61, 0.00619, 0.02368, 0), OmegaN60);
    // clang-format off
    const struct { const AxisStandardParameters& axis; Expected book; const char* name; } cases[] = {
        {d, {1.81, 0.30, 0.23, 8.0, 0.03}, "d"},
        {q, {1.76, 0.65, 0.25, 1.0, 0.07}, "q"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.axis.order, 2);
        expectWithin(c.axis.X, c.book.X, 0.01, "X");
        expectWithin(c.axis.Xk[0], c.book.X1, 0.01, "X'");
        expectWithin(c.axis.Xk[1], c.book.X2, 0.01, "X''");
        expectWithin(c.axis.Tk0[0], c.book.T10, 0.01, "T'0");
        expectWithin(c.axis.Tk0[1], c.book.T20, 0.01, "T''0");
        // The short-circuit constants by their definition T' = T'0 X'/X, T'' = T''0 X''/X'.
        EXPECT_DOUBLE_EQ(c.axis.Tk[0], c.axis.Tk0[0] * c.axis.Xk[0] / c.axis.X);
        EXPECT_DOUBLE_EQ(c.axis.Tk[1], c.axis.Tk0[1] * c.axis.Xk[1] / c.axis.Xk[0]);
    }
}

// L(s) of the circuit computed directly, for a check of the exact parameters' factored form.
double operationalInductance(const AxisCircuit& c, double s, double omegaN) {
    // Two rotor circuits: solve (R + s/omegaN Lrr) i = -(s/omegaN) Lr0 by Cramer's rule.
    const double a = c.rotorResistance[0] + s / omegaN * c.L[1][1], b = s / omegaN * c.L[1][2];
    const double e = s / omegaN * c.L[2][1], f = c.rotorResistance[1] + s / omegaN * c.L[2][2];
    const double r1 = -s / omegaN * c.L[1][0], r2 = -s / omegaN * c.L[2][0];
    const double det = a * f - b * e;
    const double i1 = (r1 * f - b * r2) / det, i2 = (a * r2 - e * r1) / det;
    return c.L[0][0] + c.L[0][1] * i1 + c.L[0][2] * i2;
}

TEST(StandardParameters, ExactMatchesOperationalInductanceOfKundursMachine) {
    const InductanceParameters p = kundurMachine();
    for (const AxisCircuit& circuit :
         {DAxisCircuit(p, 1.66, 0.0006, 0.0284, 0), QAxisCircuit(p, 1.61, 0.00619, 0.02368, 0)}) {
        const auto exact = ExactStandardParameters(circuit, OmegaN60);
        const auto classical = ClassicalStandardParameters(circuit, OmegaN60);
        // The factored form reproduces L(s) at any s.
        for (double s : {0.05, 1.0, 30.0, 2000.0}) {
            const double factored = exact.X * (1 + s * exact.Tk[0]) * (1 + s * exact.Tk[1]) /
                                    ((1 + s * exact.Tk0[0]) * (1 + s * exact.Tk0[1]));
            EXPECT_NEAR(factored, operationalInductance(circuit, s, OmegaN60), 1e-12);
        }
        // The sum of the poles' time constants is that of the circuits' own ones (trace), and
        // the last reactance is L(infinity), which the classical X'' is by definition.
        const double own = circuit.L[1][1] / (OmegaN60 * circuit.rotorResistance[0]) +
                           circuit.L[2][2] / (OmegaN60 * circuit.rotorResistance[1]);
        EXPECT_NEAR(exact.Tk0[0] + exact.Tk0[1], own, 1e-12 * own);
        EXPECT_NEAR(exact.Xk[1], classical.Xk[1], 1e-12);
    }
    // The field and the d-axis damper are far apart (8 s against 0.03 s), so the two ways agree
    // closely there; the q-axis dampers (1 s, 0.07 s) interact and T'q0 moves by 13 %.
    const auto exactD = ExactStandardParameters(DAxisCircuit(p, 1.66, 0.0006, 0.0284, 0), OmegaN60);
    const auto classicalD = ClassicalStandardParameters(DAxisCircuit(p, 1.66, 0.0006, 0.0284, 0), OmegaN60);
    EXPECT_NEAR(exactD.Tk0[0], classicalD.Tk0[0], 0.03 * classicalD.Tk0[0]);
    EXPECT_NEAR(exactD.Xk[0], classicalD.Xk[0], 0.03 * classicalD.Xk[0]);
}

// Rotor circuits decades apart leave the residues of 1/L(s) no digit: the exact parameters are
// refused with both limits named instead of X' = 0 and T'0 = -inf; a few decades are still fine
// and keep X'' at L(infinity).
TEST(StandardParameters, ExactRefusesWhatDoublePrecisionCannotResolve) {
    const InductanceParameters p = kundurMachine();
    for (const double R1d : {1e-20, 1e-14}) {
        try {
            ExactStandardParameters(DAxisCircuit(p, 1.66, 0.0006, R1d, 0), OmegaN60);
            ADD_FAILURE() << "R1d = " << R1d << " was accepted";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("The exact standard parameters of axis d cannot be computed: the partial fractions "
                                    "of Ld(s) break down (",
                                    0),
                      0u)
                << message;
            EXPECT_NE(message.find("Ld(infinity) = "), std::string::npos) << message;
        }
    }
    const auto fine = ExactStandardParameters(DAxisCircuit(p, 1.66, 0.0006, 1e-9, 0), OmegaN60);
    const auto classical = ClassicalStandardParameters(DAxisCircuit(p, 1.66, 0.0006, 1e-9, 0), OmegaN60);
    EXPECT_NEAR(fine.Xk[1], classical.Xk[1], 1e-9);

    try {
        ExactStandardParameters(DAxisCircuit(p, 1.66, 0.0006, -1e-9, 0), OmegaN60);
        ADD_FAILURE() << "a negative resistance was accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "The resistance of rotor circuit D1 must be positive for its time constants, not -1e-09");
    }
}

}  // namespace
}  // namespace gentrans
