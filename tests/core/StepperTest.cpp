#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/FourStageStepper.h"
#include "core/SixStageStepper.h"
#include "core/Stepper.h"

namespace gentrans {
namespace {

// The schemes as their textbook tableaux: stage times c, stage weights a, final weights b.
struct Tableau {
    std::vector<long double> c;
    std::vector<std::vector<long double>> a;
    std::vector<long double> b;
    int order;
};

Tableau fourStageTableau() {
    return {{0, 0.5L, 0.5L, 1}, {{}, {0.5L}, {0, 0.5L}, {0, 0, 1}}, {1 / 6.0L, 1 / 3.0L, 1 / 3.0L, 1 / 6.0L}, 4};
}

Tableau sixStageTableau() {
    return {{0, 1 / 3.0L, 0.4L, 1, 2 / 3.0L, 0.8L},
            {{},
             {1 / 3.0L},
             {4 / 25.0L, 6 / 25.0L},
             {1 / 4.0L, -3, 15 / 4.0L},
             {6 / 81.0L, 90 / 81.0L, -50 / 81.0L, 8 / 81.0L},
             {6 / 75.0L, 36 / 75.0L, 10 / 75.0L, 8 / 75.0L, 0}},
            {23 / 192.0L, 0, 125 / 192.0L, 0, -81 / 192.0L, 125 / 192.0L},
            5};
}

template <class S>
Tableau tableauOf() {
    if constexpr (S::StageCount == 4)
        return fourStageTableau();
    else
        return sixStageTableau();
}

// Row: entry 0 the time (slope 0, as the models write it), then the states.
constexpr std::size_t Width = 5;
using Row = std::array<double, Width>;

// Step i (from row i - 1, at t = (i - 1) h) of stepper S on y' = f(t, y), apart from any loop.
template <class S, class F>
Row stepOnce(F f, Row y, double h, int i) {
    std::array<double, StepWork::RowCount * Width> block{};
    StepWork w = StepWork::in(block.data(), Width);
    auto stage = [&](double t, double* state, double* k) {
        f(t, state, w.fx);
        for (std::size_t j = 0; j < Width; ++j) k[j] = w.fx[j] * h;
    };
    Row next{};
    S::step(stage, stage, Width, y.data(), next.data(), w, h, static_cast<double>(i - 1), static_cast<double>(i));
    return next;
}

// Driven by t and by y, linear and not: every stage time and every weight enters the result.
// Exact solution y1 = sin t^2, y2 = cos t^2, y3 = 1 / (1 + t^2), y4 = exp(sin t^2).
template <class T>
void slopes(T t, const T* y, T* r) {
    r[0] = 0;
    r[1] = 2 * t * y[2];
    r[2] = -2 * t * y[1];
    r[3] = -2 * t * y[3] * y[3];
    r[4] = 2 * t * y[2] * y[4];
}

Row exactAt(double t) { return {t, std::sin(t * t), std::cos(t * t), 1 / (1 + t * t), std::exp(std::sin(t * t))}; }

template <class S>
class StepperTest : public ::testing::Test {};
using Steppers = ::testing::Types<FourStageStepper, SixStageStepper>;
class StepperNames {
public:
    template <class S>
    static std::string GetName(int) {
        return S::StageCount == 4 ? "FourStage" : "SixStage";
    }
};
TYPED_TEST_SUITE(StepperTest, Steppers, StepperNames);

// A scheme of order p integrates y' = t^k exactly for k < p (its weights and stage times are a
// quadrature rule of that degree) and not for k = p.
TYPED_TEST(StepperTest, IntegratesPolynomialSlopesExactlyBelowItsOrder) {
    const int order = tableauOf<TypeParam>().order;
    const double h = 0.25;
    const int i = 3;
    const double t0 = (i - 1) * h;
    for (int k = 0; k <= order; ++k) {
        auto f = [k](double t, double*, double* r) {
            for (std::size_t j = 0; j < Width; ++j) r[j] = 0.0;
            r[1] = std::pow(t, k);
        };
        const Row next = stepOnce<TypeParam>(f, {t0, 1.0, 0, 0, 0}, h, i);
        const double exact = 1.0 + (std::pow(t0 + h, k + 1) - std::pow(t0, k + 1)) / (k + 1);
        if (k < order)
            EXPECT_NEAR(next[1], exact, 4e-16) << "t^" << k;
        else
            EXPECT_GT(std::fabs(next[1] - exact), 1e-7) << "t^" << k;
        EXPECT_EQ(next[0], t0) << "a zero slope leaves the entry as it was";
    }
}

// One step is the tableau's step, computed here in extended precision from the textbook
// coefficients; a wrong stage time or weight moves it by far more than rounding.
TYPED_TEST(StepperTest, OneStepIsTheTableauStep) {
    const Tableau tableau = tableauOf<TypeParam>();
    const double h = 0.1;
    for (int i : {1, 4, 9}) {
        const Row y = exactAt((i - 1) * h);
        const Row next = stepOnce<TypeParam>([](double t, double* s, double* r) { slopes(t, s, r); }, y, h, i);

        const std::size_t stages = tableau.b.size();
        std::vector<std::array<long double, Width>> k(stages);
        std::array<long double, Width> result{};
        for (std::size_t j = 0; j < Width; ++j) result[j] = y[j];
        for (std::size_t m = 0; m < stages; ++m) {
            std::array<long double, Width> state{};
            for (std::size_t j = 0; j < Width; ++j) {
                state[j] = y[j];
                for (std::size_t q = 0; q < m; ++q) state[j] += tableau.a[m][q] * k[q][j];
            }
            slopes<long double>((i - 1 + tableau.c[m]) * h, state.data(), k[m].data());
            for (std::size_t j = 0; j < Width; ++j) k[m][j] *= h;
            for (std::size_t j = 0; j < Width; ++j) result[j] += tableau.b[m] * k[m][j];
        }
        for (std::size_t j = 1; j < Width; ++j)
            EXPECT_NEAR(next[j], static_cast<double>(result[j]), 1e-15) << "step " << i << ", entry " << j;
    }
}

// Over [0, 1] the error falls by 2^p as the step halves.
TYPED_TEST(StepperTest, ErrorFallsWithItsOrder) {
    const int order = tableauOf<TypeParam>().order;
    auto errorAtOne = [](int steps) {
        const double h = 1.0 / steps;
        Row y = exactAt(0.0);
        for (int i = 1; i <= steps; ++i) {
            Row next = stepOnce<TypeParam>([](double t, double* s, double* r) { slopes(t, s, r); }, y, h, i);
            next[0] = y[0] + h;
            y = next;
        }
        const Row exact = exactAt(1.0);
        double error = 0;
        for (std::size_t j = 1; j < Width; ++j) error = std::max(error, std::fabs(y[j] - exact[j]));
        return error;
    };
    for (int steps : {10, 20, 40}) {
        const double observed = std::log2(errorAtOne(steps) / errorAtOne(2 * steps));
        EXPECT_NEAR(observed, order, 0.35) << steps << " steps";
    }
}

// The stepper's stage times come from the step number, not from the time column: a row whose
// time entry is off does not move them.
TYPED_TEST(StepperTest, StageTimesComeFromTheStepNumber) {
    std::vector<double> times;
    auto f = [&times](double t, double*, double* r) {
        times.push_back(t);
        for (std::size_t j = 0; j < Width; ++j) r[j] = 0.0;
    };
    stepOnce<TypeParam>(f, {123.0, 0, 0, 0, 0}, 0.5, 3);
    const Tableau tableau = tableauOf<TypeParam>();
    ASSERT_EQ(times.size(), tableau.c.size());
    for (std::size_t m = 0; m < times.size(); ++m)
        EXPECT_NEAR(times[m], static_cast<double>((2 + tableau.c[m]) * 0.5L), 1e-15) << "stage " << m + 1;
}

}  // namespace
}  // namespace gentrans
