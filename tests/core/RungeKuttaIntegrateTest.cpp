#include "core/RungeKuttaIntegrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Error.h"

namespace gentrans {
namespace {

// Rows as the generator has them: 20 entries, the outputs from column 13.
constexpr int Width = 20;
constexpr int OutputStartColumn = 13;

Vector startRow(double t0 = 0.0) {
    Vector y0(Width, 0.0);
    y0[0] = t0;
    for (int j = 1; j < Width; ++j) y0[j] = 1.0 + j;
    return y0;
}

// Returns 0 everywhere except what `fill` writes.
template <class Fill>
auto model(Fill fill) {
    return [fill](double t, double* y, double* r) {
        for (int j = 0; j < Width; ++j) r[j] = 0.0;
        fill(t, y, r);
    };
}

class BothSchemes : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Scheme, BothSchemes, ::testing::Values(false, true),
                         [](const auto& testCase) { return testCase.param ? "SixStage" : "FourStage"; });

TEST_P(BothSchemes, OneStepCopiesOutputsOfStartRow) {
    const Vector y0 = startRow(0.25);
    auto f = model([](double, double* y, double* r) {
        for (int j = 13; j < Width; ++j) r[j] = 10 * y[j];
    });
    const ResultTable table = RungeKuttaIntegrate(GetParam(), OutputStartColumn, f, y0, 1.25, 1);
    ASSERT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.rowVector(0), y0);
    EXPECT_EQ(table(1, 0), 0.25 + 1.0);
    for (int j = 13; j < Width; ++j) EXPECT_EQ(table(1, j), 10 * y0[j]);
}

TEST_P(BothSchemes, ZeroModelKeepsStatesAndZeroesOutputs) {
    const Vector y0 = startRow();
    const ResultTable table =
        RungeKuttaIntegrate(GetParam(), OutputStartColumn, model([](double, double*, double*) {}), y0, 1.0, 10);
    ASSERT_EQ(table.rowCount(), 11u);
    double t = 0.0;
    for (std::size_t i = 1; i < table.rowCount(); ++i) {
        t = t + 0.1;
        EXPECT_EQ(table(i, 0), t);
        for (int j = 1; j < 13; ++j) EXPECT_EQ(table(i, j), y0[j]);
        for (int j = 13; j < Width; ++j) EXPECT_EQ(table(i, j), 0.0);
    }
}

TEST_P(BothSchemes, ExponentialGrowthMatchesTaylorPolynomial) {
    const double h = 0.1;
    auto f = model([](double, double* y, double* r) {
        for (int j = 1; j < 13; ++j) r[j] = y[j];
    });
    const ResultTable table = RungeKuttaIntegrate(GetParam(), OutputStartColumn, f, startRow(), h, 1);
    double factor = 1 + h + h * h / 2 + h * h * h / 6 + h * h * h * h / 24;
    if (GetParam()) factor += h * h * h * h * h / 120;
    for (int j = 1; j < 13; ++j) EXPECT_NEAR(table(1, j), (1.0 + j) * factor, 1e-14 * (1.0 + j));
}

TEST_P(BothSchemes, TimeColumnIsAccumulatedWhileModelTimeIsFromStepNumber) {
    double lastOutputTime = -1;
    auto f = model([&lastOutputTime](double t, double*, double*) { lastOutputTime = t; });
    const ResultTable table = RungeKuttaIntegrate(GetParam(), OutputStartColumn, f, startRow(), 1.0, 1000);
    const double h = 1.0 / 1000;
    double accumulated = 0.0;
    for (int i = 0; i < 1000; ++i) accumulated = accumulated + h;
    EXPECT_EQ(table(1000, 0), accumulated);
    EXPECT_EQ(lastOutputTime, 999 * h);  // the last call is the output evaluation of step 1000
}

TEST_P(BothSchemes, ConstantSlopeGrowsLinearly) {
    auto f = model([](double, double*, double* r) { r[1] = 1.0; });
    const ResultTable table = RungeKuttaIntegrate(GetParam(), OutputStartColumn, f, startRow(), 2.0, 50);
    for (std::size_t i = 0; i < table.rowCount(); ++i)
        EXPECT_NEAR(table(i, 1), 2.0 + static_cast<double>(i) * 0.04, 1e-13);
}

TEST_P(BothSchemes, ClampOfStoredRowStaysInTable) {
    auto f = model([](double, double* y, double*) {
        if (y[12] > 1.0) y[12] = 1.0;
    });
    Vector y0 = startRow();
    y0[12] = 5.0;
    const ResultTable table = RungeKuttaIntegrate(GetParam(), OutputStartColumn, f, y0, 1.0, 2);
    EXPECT_EQ(table(0, 12), 1.0);
    EXPECT_EQ(table(1, 12), 1.0);
}

// y1 = sin t^2, y2 = cos t^2 (linear in y) and y3 = 1 / (1 + t^2) (nonlinear), each driven by t:
// every stage time enters the result. The error at t = 1 must fall with the order of the scheme
// as the step halves; one stage at a wrong time drops the order to 2 or less.
double errorAtOne(bool sixStage, int steps) {
    auto f = model([](double t, double* y, double* r) {
        r[1] = 2 * t * y[2];
        r[2] = -2 * t * y[1];
        r[3] = -2 * t * y[3] * y[3];
    });
    Vector y0(Width, 0.0);
    y0[2] = 1.0;
    y0[3] = 1.0;
    const ResultTable table = RungeKuttaIntegrate(sixStage, OutputStartColumn, f, y0, 1.0, steps);
    const std::size_t last = table.rowCount() - 1;
    return std::max({std::fabs(table(last, 1) - std::sin(1.0)), std::fabs(table(last, 2) - std::cos(1.0)),
                     std::fabs(table(last, 3) - 0.5)});
}

TEST_P(BothSchemes, ErrorFallsWithTheOrderOfTheScheme) {
    const double order = GetParam() ? 5.0 : 4.0;
    for (int steps : {10, 20, 40}) {
        const double observed = std::log2(errorAtOne(GetParam(), steps) / errorAtOne(GetParam(), 2 * steps));
        EXPECT_NEAR(observed, order, 0.35) << steps << " steps";
    }
}

TEST(RungeKuttaIntegrate, ZeroStepsFailsInStepSize) {
    auto f = model([](double, double*, double*) {});
    try {
        RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 0.0, 0);
        FAIL();
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    try {
        RungeKuttaIntegrate(false, OutputStartColumn, f, startRow(), 5.0, 0);
        FAIL();
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
}

TEST(RungeKuttaIntegrate, NegativeStepCountGivesStartRowOnly) {
    auto f = model([](double, double*, double*) {});
    EXPECT_EQ(RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 1.0, -3).rowCount(), 1u);
}

TEST(RungeKuttaIntegrate, OverflowInModelEndsIntegration) {
    auto f = model([](double, double* y, double* r) { r[1] = y[1] * 1e300; });
    Vector y0 = startRow();
    y0[1] = 1e10;
    EXPECT_THROW(RungeKuttaIntegrate(true, OutputStartColumn, f, y0, 1.0, 10), FloatingPointError);
}

// A model that counts its run-state changes lets the output evaluation reuse the first stage,
// unless the first stage changed the stored row or a later stage changed the run state.
struct CountingModel {
    int* evaluations;
    bool clampsRow = false;
    double latchAfter = 1e300;
    unsigned long changes = 0;
    unsigned long runStateChanges() const { return changes; }
    void operator()(double t, double* y, double* r) {
        ++*evaluations;
        if (t > latchAfter) changes = 1;
        for (int j = 0; j < Width; ++j) r[j] = 0.0;
        r[1] = y[1] + (changes ? 1.0 : 0.0);
        r[13] = t;
        if (clampsRow && y[2] > 1.0) y[2] = 1.0;
    }
};

TEST(RungeKuttaIntegrate, OutputEvaluationReusesTheFirstStageWhenNothingChanged) {
    struct Case {
        bool clampsRow;
        double latchAfter;
        int evaluations;
    };
    // The clamping model changes the stored row in the first step only.
    for (const Case& c : {Case{false, 1e300, 60}, Case{true, 1e300, 61}}) {
        int evaluations = 0;
        CountingModel f{&evaluations, c.clampsRow, c.latchAfter};
        const ResultTable table = RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 1.0, 10);
        EXPECT_EQ(evaluations, c.evaluations) << c.clampsRow;
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(table(i, 13), (i - 1) * 0.1);
    }
    // The latch changes within step 5 (a later stage passes t = 0.45): that step evaluates again.
    int evaluations = 0;
    CountingModel f{&evaluations, false, 0.45};
    int plain = 0;
    auto reference = [&plain, latched = false](double t, double* y, double* r) mutable {
        ++plain;
        if (t > 0.45) latched = true;
        for (int j = 0; j < Width; ++j) r[j] = 0.0;
        r[1] = y[1] + (latched ? 1.0 : 0.0);
        r[13] = t;
    };
    const ResultTable reused = RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 1.0, 10);
    const ResultTable full = RungeKuttaIntegrate(true, OutputStartColumn, reference, startRow(), 1.0, 10);
    EXPECT_EQ(evaluations, 10 * 6 + 1);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j < Width; ++j) EXPECT_EQ(reused(i, j), full(i, j)) << i << ", " << j;
}

// A model whose steps may be replayed is tested for faults once per step; a step that faulted is
// repeated stage by stage. The failure reported must be the one a test after every stage finds.
// In step 5 of 10 (h = 0.1) the six stages are at t = 0.4, 0.4333, 0.44, 0.5, 0.4667, 0.48.
struct FaultingModel {
    enum Plan {
        FirstFaultWins,
        KeptResultFaultsOnlyWhenBuilt,
        LatchedStateChangesStageOne,
        ClampedRow,
        ErrorAfterFault
    };
    Plan plan;
    unsigned long changes = 0;
    bool kept = false;
    unsigned long runStateChanges() const { return changes; }
    void rewindRunState(unsigned long c) { changes = c; }
    void forgetKeptResults() { kept = false; }
    void operator()(double t, double* y, double* r) {
        volatile double zero = 0.0;
        volatile double huge = 1e300;
        for (int j = 0; j < Width; ++j) r[j] = 0.0;
        r[1] = y[1];
        const bool stage2 = t > 0.43 && t < 0.435;
        const bool stage3 = t > 0.435 && t < 0.445;
        switch (plan) {
            case FirstFaultWins:
                if (stage2) r[2] = zero / zero;
                if (stage3) r[3] = 1.0 / zero;
                break;
            case KeptResultFaultsOnlyWhenBuilt:
                if (stage2 && !kept) {
                    r[2] = huge * huge;
                    kept = true;
                }
                if (stage3) r[3] = 1.0 / zero;
                break;
            case LatchedStateChangesStageOne:
                if (stage2) changes = 1;
                if (changes && t < 0.41) r[3] = 1.0 / zero;
                if (changes && stage2) r[2] = zero / zero;
                break;
            case ClampedRow:  // stage 1 clamps the stored row, which must be as it was for the replay
                if (t > 0.395 && t < 0.405) {
                    if (y[2] == 1.0) r[3] = 1.0 / zero;
                    y[2] = 1.0;
                }
                if (stage2) r[2] = zero / zero;
                break;
            case ErrorAfterFault:
                if (stage2) r[2] = huge * huge;
                if (stage3) throw Error("Inductance matrix LD is singular");
                break;
        }
    }
};

template <class F>
std::string failureOf(F&& f, int* nonFiniteColumn = nullptr) {
    try {
        RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 1.0, 10);
    } catch (const IntegrationFailure& e) {
        if (nonFiniteColumn) *nonFiniteColumn = e.nonFiniteColumn();
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(RungeKuttaIntegrate, ReplayedStepReportsTheFaultOfTheFirstFaultyStage) {
    static_assert(ReplaysSteps<FaultingModel>);
    const struct {
        FaultingModel::Plan plan;
        const char* message;
    } cases[] = {
        {FaultingModel::FirstFaultWins, "Invalid floating point operation"},
        {FaultingModel::KeptResultFaultsOnlyWhenBuilt, "Floating point overflow"},
        {FaultingModel::LatchedStateChangesStageOne, "Invalid floating point operation"},
        {FaultingModel::ClampedRow, "Invalid floating point operation"},
        {FaultingModel::ErrorAfterFault, "Floating point overflow"},
    };
    for (const auto& c : cases) {
        // The faulting stage's non-finite entry is named, not one the fault spread to later.
        int column = -1;
        FaultingModel replaying{c.plan};
        EXPECT_EQ(failureOf(replaying, &column), c.message) << c.plan;
        EXPECT_EQ(column, 2) << c.plan;
        // The same model tested after every stage: a lambda replays nothing.
        FaultingModel inner{c.plan};
        column = -1;
        EXPECT_EQ(failureOf([&inner](double t, double* y, double* r) { inner(t, y, r); }, &column), c.message)
            << c.plan;
        EXPECT_EQ(column, 2) << c.plan;
    }
    // A fault that leaves every number finite names none.
    int column = 0;
    EXPECT_EQ(failureOf(model([](double t, double* y, double* r) {
                            volatile double zero = 0.0;
                            volatile double sink = t > 0.43 && t < 0.435 ? 1.0 / zero : 0.0;
                            (void)sink;
                            r[1] = y[1];
                        }),
                        &column),
              "Floating point division by zero");
    EXPECT_EQ(column, -1);
}

// A fault keeps what came before it: the rows before the faulting step, as a run without the
// fault has them, and the time that step was to reach. Both ways of testing for faults.
TEST(RungeKuttaIntegrate, FaultKeepsTheRowsBeforeTheFaultingStep) {
    const ResultTable clean = RungeKuttaIntegrate(
        true, OutputStartColumn, model([](double, double* y, double* r) { r[1] = y[1]; }), startRow(), 1.0, 10);
    auto check = [&clean](auto&& f) {
        try {
            RungeKuttaIntegrate(true, OutputStartColumn, f, startRow(), 1.0, 10);
            ADD_FAILURE() << "no failure";
        } catch (const IntegrationFailure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid floating point operation");
            const ResultTable& rows = failure.finished();
            ASSERT_EQ(rows.rowCount(), 5u);  // the fault is in step 5, from row 4
            for (std::size_t r = 0; r < rows.rowCount(); ++r)
                for (std::size_t c = 0; c < rows.columnCount(); ++c) EXPECT_EQ(rows(r, c), clean(r, c)) << r << c;
            EXPECT_EQ(failure.failureTime(), clean(4, 0) + 0.1);
        }
    };
    FaultingModel replaying{FaultingModel::FirstFaultWins};
    check(replaying);
    FaultingModel inner{FaultingModel::FirstFaultWins};
    check([&inner](double t, double* y, double* r) { inner(t, y, r); });
}

}  // namespace
}  // namespace gentrans
