/*
 * Evaluates the right-hand sides of the linear and the nonlinear generator model on data set 1,
 * mostly at single states and in a few short integrations. A test calls prepare, which turns the
 * values into constants and inverse matrices, takes initialState, sets some slots and passes it to
 * evaluate. The row that comes back holds derivatives up to slot 12 and outputs from slot 13 on. A
 * derivative object remembers a failed power system and its last matrices, so evaluate builds a
 * new one per call, and tests of that memory keep their own. Expected values are recomputed from
 * the constants, exactly where the rounding is part of the contract.
 */
#include "model/GeneratorDerivative.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/RungeKuttaIntegrate.h"
#include "core/VectorRegisters.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/Saturation.h"
#include "tests/model/DataSetValues.h"

namespace gentrans {
namespace {

// The double nearest pi/2: the upper limit of the control angle and its value in the initial
// state.
constexpr double HalfPi = 1.5707963267948966;

Vector dataSet1Values() { return test::DataSet1Values(); }

// The inversion gives fixed 4 by 4 arrays, while LinearGeneratorDerivative takes vectors of rows,
// so the rows are copied over.
Matrix toMatrix(const Matrix4& m) {
    Matrix result;
    for (const auto& row : m) result.emplace_back(row.begin(), row.end());
    return result;
}

enum class Kind { Linear, Nonlinear };

// Data set 1 prepared as a run would prepare it.
class GeneratorDerivativeTest : public ::testing::Test {
protected:
    // Has to run before evaluate, and after a test's changes to values, because the constants are
    // computed from them here. The matrices come last, as they need Lad and Laq from the
    // constants.
    void prepare(bool separateWork) {
        SetOperatingOptions(constants, separateWork);
        constants.dqSameNonlinearity = true;
        SetMagneticConstants(constants, values);
        SetRemainingConstants(constants, values);
        const InductanceParameters parameters = ExtractInductanceParameters(values);
        // The linear model uses the constant Lad and Laq, so its inverses are made once here; the
        // nonlinear model builds its own from the currents at each state.
        LD_1 = toMatrix(
            InvertInductanceMatrix(BuildLD(parameters, constants.Lad, constants.Lad), constants.modelType, "LD"));
        LQ_1 = toMatrix(
            InvertInductanceMatrix(BuildLQ(parameters, constants.Laq, constants.Laq), constants.modelType, "LQ"));
    }

    // No currents, synchronous speed, load angle 0, and both regulator angles at pi/2, as in row 0
    // of a generator run.
    Vector initialState() const {
        Vector x(ResultColumnCount, 0.0);
        x[9] = constants.omegaS;
        x[11] = HalfPi;
        x[12] = HalfPi;
        return x;
    }

    // Takes x by reference because the evaluation limits x[12] in place, and tests read the
    // limited value back.
    std::array<double, ResultColumnCount> evaluate(Kind kind, double t, Vector& x) {
        std::array<double, ResultColumnCount> r;
        // A value no result should have, so a slot that the model does not write shows up in the
        // checks.
        r.fill(-123.0);
        if (kind == Kind::Linear) {
            LinearGeneratorDerivative f(constants, LD_1, LQ_1);
            f(t, x.data(), r.data());
        } else {
            NonlinearGeneratorDerivative f(constants, values);
            f(t, x.data(), r.data());
        }
        return r;
    }

    Vector values = dataSet1Values();
    ModelConstantsRecord constants;
    Matrix LD_1, LQ_1;
};

TEST_F(GeneratorDerivativeTest, InitialStateDerivatives) {
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        for (bool separateWork : {false, true}) {
            SCOPED_TRACE(std::string(kind == Kind::Linear ? "linear" : "nonlinear") +
                         (separateWork ? ", separate" : ", power system"));
            prepare(separateWork);
            Vector x = initialState();
            const auto r = evaluate(kind, 0.0, x);
            const ModelConstantsRecord& c = constants;
            EXPECT_EQ(r[0], 0.0);
            for (int j = 1; j <= 8; ++j) EXPECT_TRUE(std::isfinite(r[j])) << j;
            // Without currents there is no electrical torque, so the mechanical torque alone
            // changes the speed.
            EXPECT_DOUBLE_EQ(r[9], -c.Tmr * c.torqueBase * c.p / (2 * c.J));
            // The speed is exactly synchronous, so the load angle stands still.
            EXPECT_EQ(r[10], 0.0);
            // The stored voltage x[15] is still 0, so the regulator sees the full set value
            // Ug_zad_r as its error.
            EXPECT_DOUBLE_EQ(r[11], -(HalfPi + c.K * c.Ug_zad_r) / c.Tw1);
            // Slot 12 follows slot 11, and both start at pi/2.
            EXPECT_EQ(r[12], 0.0);
            EXPECT_EQ(r[16], 0.0);  // I
            EXPECT_EQ(r[17], 0.0);  // P
            EXPECT_EQ(r[18], 0.0);  // Te
            // The integral grows by the time since the stored row, which is 0 here.
            EXPECT_EQ(r[19], 0.0);  // IU
            if (separateWork) {
                EXPECT_EQ(r[1], 0.0);
                EXPECT_EQ(r[5], 0.0);
            } else {
                // Driven by the stored voltages (0 in the initial row), while the outputs
                // already show the power system: Us = Un gives U = 1.
                EXPECT_DOUBLE_EQ(r[14], std::sqrt(3.0));
                EXPECT_DOUBLE_EQ(r[15], 1.0);
                EXPECT_EQ(r[5], 0.0);
            }
        }
    }
}

// The field voltage is formed from the angle as it comes in, and only then is the angle limited to
// 0 to pi/2. With 2.0 the field voltage is negative, as cos(2.0) is, although x[12] is written
// back as pi/2. The derivative of the angle already uses the limited value: with -0.1 it is (pi/2
// - 0) / Tw2.
TEST_F(GeneratorDerivativeTest, ControlAngleIsLimitedAfterTheFieldVoltageUsedIt) {
    struct Case {
        double beta;
        double limited;
        int fieldSign;  // sign of the field voltage, seen in dIf/dt with no current flowing
    };
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        for (const Case& c :
             {Case{2.0, HalfPi, -1}, Case{-0.1, 0.0, +1}, Case{1.0, 1.0, +1}, Case{HalfPi, HalfPi, 0}}) {
            prepare(false);
            Vector x = initialState();
            x[12] = c.beta;
            const auto r = evaluate(kind, 0.0, x);
            EXPECT_EQ(x[12], c.limited) << c.beta;
            EXPECT_EQ(r[12], -(c.limited - x[11]) / constants.Tw2) << c.beta;
            // At pi/2 the field voltage is next to zero, so its sign is not checked there.
            if (c.fieldSign != 0) {
                EXPECT_EQ(r[2] > 0 ? 1 : -1, c.fieldSign) << c.beta;
            }
        }
    }
    prepare(false);
    Vector x = initialState();
    // NaN compares false with both limits, so the outcome depends on how the limiter's comparisons
    // are written; it has to be 0.
    x[12] = std::nan("");
    evaluate(Kind::Linear, 0.0, x);
    EXPECT_EQ(x[12], 0.0);
}

TEST_F(GeneratorDerivativeTest, PowerSystemFailsOnlyAfterFourSecondsForTheRestOfTheRun) {
    prepare(false);
    // Both objects live through all calls of their kind, because the failure is remembered in the
    // object and not in the constants.
    LinearGeneratorDerivative linear(constants, LD_1, LQ_1);
    NonlinearGeneratorDerivative nonlinear(constants, values);
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        auto evaluateInRun = [&](double t, Vector& x) {
            std::array<double, ResultColumnCount> r;
            if (kind == Kind::Linear)
                linear(t, x.data(), r.data());
            else
                nonlinear(t, x.data(), r.data());
            return r;
        };
        Vector x = initialState();
        // An angle that is no multiple of pi/2 makes both voltage components nonzero, so their
        // loss can be seen.
        x[10] = 0.3;
        auto r = evaluateInRun(4.0, x);
        EXPECT_EQ(r[13], -15750.0 * std::sin(0.3) / constants.Ub);
        EXPECT_EQ(r[14], 15750.0 * std::cos(0.3) / constants.Ub);

        // The smallest double above 4.0 already counts as after the failure, while 4.0 itself does
        // not.
        r = evaluateInRun(std::nextafter(4.0, 5.0), x);
        EXPECT_EQ(r[13], 0.0);
        EXPECT_EQ(r[14], 0.0);
        r = evaluateInRun(1.0, x);  // stays failed for the rest of the run
        EXPECT_EQ(r[14], 0.0);
        EXPECT_EQ(constants.Us, 15750.0);  // the prepared model is not changed
    }
    // Two evaluations ran without the power system, but it failed once, so one change is counted.
    EXPECT_EQ(linear.runStateChanges(), 1u);
    Vector x = initialState();
    EXPECT_NE(evaluate(Kind::Linear, 1.0, x)[14], 0.0);  // a new run starts with the power system
}

// In separate operation the stator currents follow their own decay, with a time constant of about
// 0.635 ms. The rotor currents x[2] and x[6] are set to nonzero values to show that they have no
// influence.
TEST_F(GeneratorDerivativeTest, SeparateOperationStatorCurrentsDecay) {
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        prepare(true);
        Vector x = initialState();
        x[1] = 0.3;
        x[2] = 1.1;
        x[5] = -0.2;
        x[6] = 0.05;
        const auto r = evaluate(kind, 0.0, x);
        // The parentheses matter: 0.3 * omegaN * b in another order could round differently, and
        // the comparison is exact.
        EXPECT_EQ(r[1], 0.3 * (constants.omegaN * constants.b));
        EXPECT_EQ(r[5], -0.2 * (constants.omegaN * constants.b));
        EXPECT_NEAR(1.0 / (constants.omegaN * std::fabs(constants.b)), 0.635e-3, 1e-6);
    }
}

// Model type 2 decouples D2 and Q3: their derivatives follow their own resistance alone.
TEST_F(GeneratorDerivativeTest, RemovedDampersOnlyDecay) {
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        for (bool separateWork : {false, true}) {
            // Nonzero resistances make the expected decay nonzero; they are set before prepare,
            // which reads them.
            values[41] = 0.01;  // RD2
            values[50] = 0.02;  // RQ3
            prepare(separateWork);
            Vector x = initialState();
            // Currents in every winding and nonzero stored voltages, so that a coupling left in
            // the matrices would change r[4] or r[8].
            x[1] = 0.4, x[2] = 1.0, x[3] = 0.1, x[4] = 0.5;
            x[5] = 0.3, x[6] = 0.2, x[7] = -0.1, x[8] = -0.25;
            x[13] = 0.2, x[14] = 0.9, x[15] = 1.0;
            const auto r = evaluate(kind, 0.0, x);
            EXPECT_EQ(r[4], constants.omegaN * (-constants.RD2 * 0.5));
            EXPECT_EQ(r[8], constants.omegaN * (-constants.RQ3 * -0.25));
        }
    }
}

TEST_F(GeneratorDerivativeTest, OutputsOfALoadedMachine) {
    prepare(false);
    Vector x = initialState();
    x[1] = -0.6, x[5] = -0.8, x[2] = 1.5, x[10] = 0.4;
    // The stored row lies at 0.001 s and the evaluation at 0.0015 s, so the voltage error 1.02 -
    // Ug_zad_r is integrated over 0.0005 s. It is the stored voltage x[15] that enters, not the
    // new r[15].
    x[15] = 1.02, x[19] = 0.01, x[0] = 0.001;
    const auto r = evaluate(Kind::Nonlinear, 0.0015, x);
    const double ud = r[13], uq = r[14];
    EXPECT_DOUBLE_EQ(r[15], std::sqrt(ud * ud + uq * uq) / std::sqrt(3.0));
    // The currents -0.6 and -0.8 have the length 1.
    EXPECT_DOUBLE_EQ(r[16], 1.0 / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(r[17], -(x[1] * ud + x[5] * uq) / 3.0);
    EXPECT_GT(r[17], 0.0);  // delivering
    EXPECT_DOUBLE_EQ(r[19], 0.01 + (1.02 - constants.Ug_zad_r) * 0.0005);
    // The flux linkages are recomputed with the saturated inductances at these currents. The
    // damper currents are zero, so the field current x[2] is the only rotor term, and it appears
    // in the d axis alone.
    const double Lmd = Ladr(constants, x[1]);
    const double Lmq = Laqr(constants, x[5]);
    const double psiD = x[1] * (Lmd + constants.Ls) + Lmd * x[2];
    const double psiQ = x[5] * (Lmq + constants.Ls);
    const double kT = constants.p * constants.psiB * constants.Ib / constants.torqueBase;
    EXPECT_DOUBLE_EQ(r[18], kT * (x[5] * psiD - x[1] * psiQ));
}

// The power is the product with one third in extended precision, rounded once to double: for
// many loads the product with the double nearest one third gives other bits.
TEST_F(GeneratorDerivativeTest, PowerIsTheExtendedPrecisionThirdOfTheSum) {
    prepare(false);
    int differsFromDouble = 0;
    for (int k = 1; k <= 200; ++k) {
        Vector x = initialState();
        x[10] = 0.3;
        // The loads run from (-0.001, -0.7963) to (-0.2, -0.06), which gives 200 different sums to
        // round.
        x[1] = -0.001 * k;
        x[5] = -0.8 + 0.0037 * k;
        const auto r = evaluate(Kind::Linear, 0.0, x);
        const double sum = -(x[1] * r[13] + x[5] * r[14]);
        const double extended = static_cast<double>(static_cast<long double>(sum) * (1.0L / 3.0L));
        ASSERT_EQ(r[17], extended) << "load " << k;
        differsFromDouble += extended != sum * (1.0 / 3.0);
    }
    // Guards the test itself: if the two ways of rounding agreed for nearly all loads, the
    // comparison above would prove nothing. It needs a long double wider than double; where they
    // are the same format the count stays 0.
    EXPECT_GT(differsFromDouble, 10);
}

// The nonlinear model keeps the matrices of the last currents; reusing them must not change
// a bit, nor outlive a change of the magnetic constants.
TEST_F(GeneratorDerivativeTest, ReusedMatricesGiveTheSameResult) {
    prepare(false);
    Vector x = initialState();
    x[1] = 0.4, x[2] = 1.2, x[3] = 0.1, x[5] = -0.3, x[6] = 0.2, x[7] = 0.05;
    Vector other = x;
    // Differs from x in the d current alone, and only slightly, so matrices kept for 0.41 and
    // wrongly used for 0.4 would show in the bits.
    other[1] = 0.41;
    NonlinearGeneratorDerivative kept(constants, values);
    double r[ResultColumnCount];
    double fresh[ResultColumnCount];
    kept(0.0, x.data(), r);
    kept(0.0, other.data(), r);
    // The angles change while the currents stay as in the first call, so matrices may be reused
    // but the rest of the row must be computed anew.
    x[12] = 0.7;
    x[10] = 0.2;
    // Copied before the call, since an evaluation can write to its state; both objects must start
    // from the same numbers.
    Vector y = x;
    kept(0.1, x.data(), r);
    NonlinearGeneratorDerivative(constants, values)(0.1, y.data(), fresh);
    EXPECT_EQ(std::memcmp(r, fresh, sizeof r), 0);

    // The currents are unchanged here, so matrices recognised by their currents alone would be out
    // of date.
    constants.Lad = 2.0;
    y = x;
    kept(0.1, x.data(), r);
    NonlinearGeneratorDerivative(constants, values)(0.1, y.data(), fresh);
    EXPECT_EQ(std::memcmp(r, fresh, sizeof r), 0);
}

// The shape is checked when the object is built: a matrix without rows is refused there, before
// any evaluation.
TEST_F(GeneratorDerivativeTest, LinearNeedsFourByFourInverses) {
    prepare(false);
    EXPECT_THROW(LinearGeneratorDerivative(constants, Matrix{}, LQ_1), Error);
}

TEST_F(GeneratorDerivativeTest, NonlinearSingularMatrixEndsTheEvaluation) {
    // Zeroes the 17 parameters from 33 to 49, which leaves LD without an inverse. The constants
    // are set directly and not through prepare, because prepare inverts the same matrices itself
    // and the test is about the evaluation.
    for (int c = 33; c <= 49; ++c) values[c] = 0.0;
    SetMagneticConstants(constants, values);
    SetRemainingConstants(constants, values);
    Vector x = initialState();
    NonlinearGeneratorDerivative f(constants, values);
    double r[ResultColumnCount];
    try {
        f(0.0, x.data(), r);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Inductance matrix LD is singular");
    }
}

// A short run on the power system through the failure at 4 s: bounded, and the power system
// voltage is gone afterwards.
TEST_F(GeneratorDerivativeTest, RunThroughThePowerSystemFailure) {
    prepare(false);
    const Vector y0 = initialState();
    NonlinearGeneratorDerivative f(constants, values);
    // 4.5 s in 4500 steps is 1 ms per step, so row 4000 lies at 4 s, where the voltage is still
    // there, and row 4500 well after the failure.
    const ResultTable table = RungeKuttaIntegrate(true, OutputStartColumn, f, y0, 4.5, 4500);
    ASSERT_EQ(table.rowCount(), 4501u);
    // The failure is kept in the derivative object, so the prepared constants are as before the
    // run.
    EXPECT_EQ(constants.Us, 15750.0);
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
        for (int j = 0; j < ResultColumnCount; ++j) ASSERT_TRUE(std::isfinite(table(i, j))) << i << "," << j;
        if (i + 1 == table.rowCount()) break;  // the last row is limited only when evaluated
        ASSERT_GE(table(i, 12), 0.0) << i;
        ASSERT_LE(table(i, 12), HalfPi) << i;
    }
    EXPECT_NEAR(table(4000, 15), 1.0, 1e-12);  // Us = Un
    EXPECT_EQ(table(4500, 15), 0.0);
}

// Where the processor has AVX the steps run in code built for it; every other processor runs the
// plain build. Both must give the same bits, on the power system and after its failure.
TEST_F(GeneratorDerivativeTest, StepsGiveTheSameBitsWithAndWithoutAvx) {
    if (!ProcessorHasAvx()) GTEST_SKIP() << "no AVX here";
    prepare(false);
    const Vector y0 = initialState();
    for (bool sixStage : {false, true}) {
        for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
            // Builds a new derivative for each integration; one that had already passed 4 s would
            // start the second run without the power system.
            auto run = [&](auto integrate) {
                if (kind == Kind::Linear) {
                    LinearGeneratorDerivative f(constants, LD_1, LQ_1);
                    return integrate(f);
                }
                NonlinearGeneratorDerivative f(constants, values);
                return integrate(f);
            };
            // Calls the two builds directly instead of leaving the choice to the processor check.
            // 4500 steps of 1 ms take both past the failure at 4 s.
            const ResultTable plain = run([&](auto& f) {
                return rk_detail::integrate<ResultColumnCount>(sixStage, OutputStartColumn, f, y0, 1e-3, 4500);
            });
            const ResultTable avx = run([&](auto& f) {
                return rk_detail::integrateAvx<ResultColumnCount>(sixStage, OutputStartColumn, f, y0, 1e-3, 4500);
            });
            ASSERT_EQ(plain.rowCount(), avx.rowCount());
            EXPECT_EQ(std::memcmp(plain.row(0), avx.row(0), plain.rowCount() * ResultColumnCount * sizeof(double)), 0)
                << sixStage << " " << static_cast<int>(kind);
        }
    }
}

// A failed power system gives zero voltages whose signs are those of sin(delta) and cos(delta):
// in every quadrant, next to the zeros of both, far out and beyond finite angles.
TEST_F(GeneratorDerivativeTest, ZeroPowerSystemVoltageKeepsTheSignsOfItsZeros) {
    // The double HalfPi lies just below pi/2, so its cosine is a tiny positive number, while the
    // next double above has a negative one: neighbouring angles with opposite zero signs. For
    // infinity and NaN the expected voltage is NaN.
    std::vector<double> angles = {0.0,
                                  -0.0,
                                  1e-300,
                                  -1e-300,
                                  0.3,
                                  -0.3,
                                  HalfPi,
                                  std::nextafter(HalfPi, 2.0),
                                  3.141592653589793,
                                  -3.141592653589793,
                                  4.0,
                                  -4.0,
                                  5.0,
                                  -5.0,
                                  -3775.777700633272,
                                  100000.1,
                                  999999.9,
                                  1e6,
                                  1e7,
                                  -1e12,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // Adds 125 angles, on and close to both sides of the multiples of pi/2 from -6 pi to 6 pi,
    // where sine or cosine changes its sign.
    for (int k = -12; k <= 12; ++k)
        for (double offset : {-2e-6, -5e-7, 0.0, 5e-7, 2e-6}) angles.push_back(k * HalfPi + offset);
    // Compared as bits, because 0.0 == -0.0 is true and would hide a wrong sign.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (Kind kind : {Kind::Linear, Kind::Nonlinear}) {
        prepare(false);
        for (double Us : {0.0, -0.0}) {
            for (double delta : angles) {
                SCOPED_TRACE("Us " + std::to_string(Us) + ", delta " + std::to_string(delta));
                // Sets the failed voltage directly, so the evaluation at 1 s needs no run past 4
                // s. With Us = 0.0 and delta = 0.3 the first voltage is -0.0 and the second 0.0;
                // with Us = -0.0 the signs swap.
                constants.Us = Us;
                Vector x = initialState();
                x[10] = delta;
                const auto r = evaluate(kind, 1.0, x);
                EXPECT_EQ(bits(r[13]), bits(-Us * std::sin(delta) / constants.Ub));
                EXPECT_EQ(bits(r[14]), bits(Us * std::cos(delta) / constants.Ub));
            }
        }
    }
}

}  // namespace
}  // namespace gentrans
