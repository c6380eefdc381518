#pragma once

#include <algorithm>
#include <concepts>
#include <type_traits>
#include <cstring>
#include <vector>

#include "core/FloatingPoint.h"
#include "core/IntegrationFailure.h"
#include "core/ResultTable.h"
#include "core/Vector.h"
#include "core/VectorRegisters.h"

namespace gentrans {

// A model's right-hand side: f(t, y, result). y is the state row (entry 0 the time, then the
// integrated entries, from outputStartColumn on the outputs); the model may change entries of y
// in place, and a change made to a stored row stays in the table. result receives as many
// entries as y has (or the model's RowWidth): entry 0 is 0.0, then the derivatives, then the
// outputs at (t, y).
template <class F>
concept DerivativeFunctionLike = requires(F f, double t, double* y, double* result) { f(t, y, result); };

// A model whose evaluation depends on nothing but t, the entries of y and a run state of its
// own, and that counts the changes of that state (the power system's failure). The output
// evaluation of a step repeats the first stage's evaluation (same t, same stored row) unless the
// first stage changed the row or a later stage changed the run state; for such a model its
// outputs are then taken from the first stage instead of being computed again.
// A model that states the length of its result rows (RowWidth): rows of that length get entry
// loops of fixed length, and the model may write that many entries whatever the length of y.
template <class F>
concept StatesRowWidth = requires {
    { std::remove_cvref_t<F>::RowWidth } -> std::convertible_to<std::size_t>;
};

template <class F>
concept CountsRunStateChanges = requires(const F& f) {
    { f.runStateChanges() } -> std::convertible_to<unsigned long>;
};

// A model that can be set back to the run state it had at the start of a step, and that can
// drop whatever it keeps from earlier evaluations (kept only to save work: forgetting it changes
// no result). Such a model's steps are tested for faults once per step; a step that faulted is
// repeated from its start with a test after every stage, so the failure reported is the one
// that came first, exactly as if every stage had been tested.
template <class F>
concept ReplaysSteps = CountsRunStateChanges<F> && requires(F& f, unsigned long changes) {
    f.rewindRunState(changes);
    f.forgetKeptResults();
};

// A model that may end the run early: after each step, stopAfter(row) sees the stored row; true
// ends the integration there, and the table keeps the rows up to that one.
template <class F>
concept StopsEarly = requires(F& f, const double* row) {
    { f.stopAfter(row) } -> std::convertible_to<bool>;
};

namespace rk_detail {
inline constexpr double OneSixth = 1.0 / 6.0;
inline constexpr double OneThird = 1.0 / 3.0;

// StaticWidth > 0 fixes the row length at compile time so the entry loops unroll; 0 reads it
// from y0. Inlined, lambdas included, into each instruction-set build below.
template <std::size_t StaticWidth, class F>
[[gnu::always_inline]] inline ResultTable integrateBody(bool useSixStage, int outputStartColumn, F& f, const Vector& y0,
                                                        double h, int stepCount) {
    const std::size_t n = StaticWidth ? StaticWidth : y0.size();
    const std::size_t rows = stepCount >= 1 ? static_cast<std::size_t>(stepCount) + 1 : 1;
    ResultTable table(rows, n);
    std::copy(y0.begin(), y0.end(), table.row(0));

    std::size_t width = n;
    if constexpr (StatesRowWidth<F>) width = std::max<std::size_t>(n, F::RowWidth);
    std::vector<double> work(10 * width);
    double* const k1 = work.data();
    double* const k2 = k1 + width;
    double* const k3 = k2 + width;
    double* const k4 = k3 + width;
    double* const k5 = k4 + width;
    double* const k6 = k5 + width;
    double* const s = k6 + width;
    double* const fx = s + width;
    double* const firstStage = fx + width;  // the first stage's evaluation, unscaled
    double* const storedRow = firstStage + width;

    // k = F(t, state) * h. Faults are tested after every stage when testEveryStage is set: the
    // sticky flags cannot tell which of two faults came first, and a 0/0 in one stage often
    // turns into a division by zero in the next. Each test waits for all arithmetic in flight,
    // so a model that replays its steps is tested once per step and repeats a faulty one.
    bool testEveryStage = !ReplaysSteps<F>;
    auto stage = [&](double t, double* state, double* k) __attribute__((always_inline)) {
        f(t, state, fx);
        for (std::size_t j = 0; j < n; ++j) k[j] = fx[j] * h;
        if (testEveryStage) ThrowOnFloatingPointFault();
    };
    constexpr bool mayReuseFirstStage = CountsRunStateChanges<F>;
    bool firstStageRepeatable = false;
    unsigned long runStateBefore = 0;
    auto firstStageAt = [&](double t, double* y) __attribute__((always_inline)) {
        if constexpr (mayReuseFirstStage) {
            std::copy(y, y + n, storedRow);
            runStateBefore = f.runStateChanges();
            f(t, y, firstStage);
            firstStageRepeatable = std::memcmp(y, storedRow, n * sizeof(double)) == 0;
            for (std::size_t j = 0; j < n; ++j) k1[j] = firstStage[j] * h;
            if (testEveryStage) ThrowOnFloatingPointFault();
        } else {
            stage(t, y, k1);
        }
    };

    // One step from row i - 1 to row i.
    auto step = [&](int i) __attribute__((always_inline)) {
        double* const y = table.row(static_cast<std::size_t>(i - 1));
        double* const next = table.row(static_cast<std::size_t>(i));
        const double im1 = static_cast<double>(i - 1);
        const double ii = static_cast<double>(i);

        if (!useSixStage) {
            firstStageAt(im1 * h, y);
            for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k1[j] * 0.5;
            stage((ii - 0.5) * h, s, k2);
            for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k2[j] * 0.5;
            stage((ii - 0.5) * h, s, k3);
            for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k3[j];
            stage(ii * h, s, k4);
            // y + ((((k1 + k2) + k2) + k3) + k3) + k4) * 1/6
            for (std::size_t j = 0; j < n; ++j)
                next[j] = y[j] + (((((k1[j] + k2[j]) + k2[j]) + k3[j]) + k3[j]) + k4[j]) * OneSixth;
        } else {
            firstStageAt(im1 * h, y);
            for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k1[j] * OneThird;
            stage((im1 + OneThird) * h, s, k2);
            for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + (k1[j] * 4 + k2[j] * 6) * 0.04;
            stage((im1 + 0.4) * h, s, k3);
            for (std::size_t j = 0; j < n; ++j) s[j] = ((y[j] + (k3[j] * 15) * 0.25) - k2[j] * 3) + k1[j] * 0.25;
            stage(ii * h, s, k4);
            for (std::size_t j = 0; j < n; ++j)
                s[j] = y[j] + (((k4[j] * 8 - k3[j] * 50) + k2[j] * 90) + k1[j] * 6) / 81;
            stage((ii - OneThird) * h, s, k5);
            for (std::size_t j = 0; j < n; ++j)
                s[j] = y[j] + (((k4[j] * 8 + k3[j] * 10) + k2[j] * 36) + k1[j] * 6) / 75;
            stage((ii - 0.2) * h, s, k6);
            for (std::size_t j = 0; j < n; ++j)
                next[j] = y[j] + (((k1[j] * 23 + k3[j] * 125) - k5[j] * 81) + k6[j] * 125) / 192;
        }

        // The time column is accumulated, not i * h.
        next[0] = y[0] + h;
        // Outputs of row i are the model's outputs at the stored row i - 1; a full evaluation,
        // since a stage may have changed model state (a dropped voltage) or clamped y itself.
        bool reuseFirstStage = false;
        if constexpr (mayReuseFirstStage) reuseFirstStage = firstStageRepeatable && f.runStateChanges() == runStateBefore;
        const double* outputs = reuseFirstStage ? firstStage : fx;
        if (!reuseFirstStage) f(im1 * h, y, fx);
        for (std::size_t j = static_cast<std::size_t>(std::max(outputStartColumn, 0)); j < n; ++j) next[j] = outputs[j];
    };

    // A fault keeps the rows before it: the caller learns when the run failed.
    int i = 1;
    try {
        for (; i <= stepCount; ++i) {
            if constexpr (ReplaysSteps<F>) {
                bool faulted;
                try {
                    step(i);
                    FloatingPointBarrier();
                    faulted = RaisedFloatingPointFaults() != 0;
                } catch (...) {
                    faulted = true;  // perhaps after an earlier fault: the replay tells
                }
                if (faulted) {
                    ClearFloatingPointFlags();
                    // So that after the replay fx holds only what the replay evaluated.
                    std::fill(fx, fx + width, 0.0);
                    std::copy(storedRow, storedRow + n, table.row(static_cast<std::size_t>(i - 1)));
                    f.rewindRunState(runStateBefore);
                    f.forgetKeptResults();
                    testEveryStage = true;
                    step(i);
                    testEveryStage = false;
                    ThrowOnFloatingPointFault();
                }
            } else {
                step(i);
                ThrowOnFloatingPointFault();
            }
            if constexpr (StopsEarly<F>) {
                if (f.stopAfter(table.row(static_cast<std::size_t>(i)))) {
                    table.keepFirstRows(static_cast<std::size_t>(i) + 1);
                    break;
                }
            }
        }
    } catch (const FloatingPointError& fault) {
        // Every stage is tested once the fault is sought, so the evaluation that faulted is the
        // last one made: a later stage's in fx, the first stage's in firstStage (fx is then
        // still finite); a fault in the combination of the stages is in the new row.
        int column = FirstNonFiniteEntry(fx, n);
        if (column < 0) column = FirstNonFiniteEntry(firstStage, n);
        if (column < 0) column = FirstNonFiniteEntry(table.row(static_cast<std::size_t>(i)), n);
        throw IntegrationFailure(fault.message(), table, static_cast<std::size_t>(i), h, column);
    }
    return table;
}

template <std::size_t StaticWidth, class F>
ResultTable integrate(bool useSixStage, int outputStartColumn, F& f, const Vector& y0, double h, int stepCount) {
    return integrateBody<StaticWidth>(useSixStage, outputStartColumn, f, y0, h, stepCount);
}

// The same steps built for AVX, chosen at run time where the processor has it: the entry loops
// take four entries an instruction instead of two. Each lane is the same IEEE operation as in
// the plain build (no fused multiply-add, no reassociation), so the bits are the same.
template <std::size_t StaticWidth, class F>
[[gnu::target("avx")]] ResultTable integrateAvx(bool useSixStage, int outputStartColumn, F& f, const Vector& y0,
                                                double h, int stepCount) {
    return integrateBody<StaticWidth>(useSixStage, outputStartColumn, f, y0, h, stepCount);
}

}  // namespace rk_detail

// Fixed-step explicit Runge-Kutta from y0[0] to tEnd in stepCount steps: the classical
// four-stage scheme, or the six-stage fifth-order scheme of Nystroem. Returns stepCount + 1
// rows of y0.size() entries. Every stage combination acts on all entries alike (time and
// outputs included) in exactly the order written below; columns from outputStartColumn on are
// then overwritten with the model's outputs at the stored row before the step.
// Floating-point faults end the integration with FloatingPointError; a fault in a step throws
// IntegrationFailure, which keeps the rows finished before it. A model that StopsEarly may end it
// after any step: the table then ends with that step's row.
// stepCount 0 fails in the division that forms h; a negative count returns the single row y0.
template <DerivativeFunctionLike F>
ResultTable RungeKuttaIntegrate(bool useSixStage, int outputStartColumn, F&& f, const Vector& y0, double tEnd,
                                int stepCount) {
    ClearUpperVectorRegisters();
    ClearFloatingPointFlags();
    double h = (tEnd - y0[0]) / stepCount;
    FloatingPointBarrier(h);
    ThrowOnFloatingPointFault();
    if constexpr (StatesRowWidth<F>) {
        constexpr std::size_t rowWidth = std::remove_cvref_t<F>::RowWidth;
        if (y0.size() == rowWidth) {
            if (ProcessorHasAvx())
                return rk_detail::integrateAvx<rowWidth>(useSixStage, outputStartColumn, f, y0, h, stepCount);
            return rk_detail::integrate<rowWidth>(useSixStage, outputStartColumn, f, y0, h, stepCount);
        }
    }
    return rk_detail::integrate<0>(useSixStage, outputStartColumn, f, y0, h, stepCount);
}

}  // namespace gentrans
