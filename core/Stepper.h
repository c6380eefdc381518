#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/FloatingPoint.h"

namespace gentrans {

// A model's right-hand side: f(t, y, result). y is the state row (entry 0 the time, then the
// integrated entries, from outputStartColumn on the outputs); the model may change entries of y
// in place, and a change made to a stored row stays in the table. result receives as many
// entries as y has (or the model's RowWidth): entry 0 is 0.0, then the derivatives, then the
// outputs at (t, y).
template <class F>
concept DerivativeFunctionLike = requires(F f, double t, double* y, double* result) {
    f(t, y, result);
};

// A model that states the length of its result rows (RowWidth): rows of that length get entry
// loops of fixed length, and the model may write that many entries whatever the length of y.
template <class F>
concept StatesRowWidth = requires {
    { std::remove_cvref_t<F>::RowWidth } -> std::convertible_to<std::size_t>;
};

// A model whose evaluation depends on nothing but t, the entries of y and a run state of its
// own, and that counts the changes of that state (the power system's failure). The output
// evaluation of a step repeats the first stage's evaluation (same t, same stored row) unless the
// first stage changed the row or a later stage changed the run state; for such a model its
// outputs are then taken from the first stage instead of being computed again.
template <class F>
concept CountsRunStateChanges = requires(const F& f) {
    { f.runStateChanges() } -> std::convertible_to<unsigned long>;
};

// A model that can be set back to the run state it had at the start of a step, and that can
// drop whatever it keeps from earlier evaluations (kept only to save work: forgetting it changes
// no result). Such a model's steps are tested for faults once per step (see StepFaultPolicy).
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

// A model whose rows are handed over as they are made instead of kept: the loop works in a table
// of rowWindow() rows (at least 2) and hands the finished rows to rowsMade(rows, count, width) in
// order, each row once, so a run of any length takes the same memory. A row is handed over once
// the step from it is made (a step may still change its start row in place), the last rows when
// the run ends; a failing run hands over nothing more.
template <class F>
concept HandsOverRows = requires(F& f, const double* rows, std::size_t count) {
    { f.rowWindow() } -> std::convertible_to<std::size_t>;
    f.rowsMade(rows, count, count);
};

namespace stepper {
inline constexpr double OneSixth = 1.0 / 6.0;
inline constexpr double OneThird = 1.0 / 3.0;
}  // namespace stepper

// What a step works in. The rows, each as long as the model's result rows: the stage slopes
// k1..k6 (already times h), the state a stage is evaluated at, the last evaluation, the first
// stage's evaluation unscaled, and the stored row as it was before the first stage. Then what
// the first stage found, kept here so that a replay still has it after a throw.
struct StepWork {
    static constexpr std::size_t RowCount = 10;
    double* k1;
    double* k2;
    double* k3;
    double* k4;
    double* k5;
    double* k6;
    double* s;
    double* fx;
    double* firstStage;
    double* storedRow;
    unsigned long runStateBefore = 0;
    bool firstStageRepeatable = false;

    // RowCount consecutive rows of width entries from block on.
    static StepWork in(double* block, std::size_t width) {
        return {block,
                block + width,
                block + 2 * width,
                block + 3 * width,
                block + 4 * width,
                block + 5 * width,
                block + 6 * width,
                block + 7 * width,
                block + 8 * width,
                block + 9 * width};
    }
};

// A fixed-step scheme: S::step(first, stage, n, y, next, work, h, im1, ii) takes the n entries
// of y (row i - 1, im1 = i - 1, ii = i) to next. first(t, y, k1) evaluates the first stage at
// the stored row (which the model may change); stage(t, state, k) any later one; both leave
// f(t, state) * h in k. Stage times are formed from the step number, not from the time column.
template <class S>
concept Stepper = requires {
    S::StageCount;
};

// One step of a state row from y to next with stepper S: the scheme, the accumulated time
// column, and the outputs from outputStart on, which are the model's at the stored row before
// the step. afterStage() runs after every stage's evaluation (a fault test or nothing).
template <Stepper S, class F, class AfterStage>
[[gnu::always_inline]] inline void RowStep(F& f, AfterStage&& afterStage, std::size_t n, std::size_t outputStart,
                                           double* y, double* next, StepWork& w, double h, int i) {
    const double im1 = static_cast<double>(i - 1);
    const double ii = static_cast<double>(i);
    // k = F(t, state) * h
    auto stage = [&](double t, double* state, double* k) __attribute__((always_inline)) {
        f(t, state, w.fx);
        for (std::size_t j = 0; j < n; ++j) k[j] = w.fx[j] * h;
        afterStage();
    };
    constexpr bool mayReuseFirstStage = CountsRunStateChanges<F>;
    auto first = [&](double t, double* row, double* k1) __attribute__((always_inline)) {
        if constexpr (mayReuseFirstStage) {
            std::copy(row, row + n, w.storedRow);
            w.runStateBefore = f.runStateChanges();
            f(t, row, w.firstStage);
            w.firstStageRepeatable = std::memcmp(row, w.storedRow, n * sizeof(double)) == 0;
            for (std::size_t j = 0; j < n; ++j) k1[j] = w.firstStage[j] * h;
            afterStage();
        } else {
            stage(t, row, k1);
        }
    };
    S::step(first, stage, n, y, next, w, h, im1, ii);

    // The time column is accumulated, not i * h.
    next[0] = y[0] + h;
    // Outputs of row i are the model's outputs at the stored row i - 1; a full evaluation,
    // since a stage may have changed model state (a dropped voltage) or clamped y itself.
    bool reuseFirstStage = false;
    if constexpr (mayReuseFirstStage)
        reuseFirstStage = w.firstStageRepeatable && f.runStateChanges() == w.runStateBefore;
    const double* outputs = reuseFirstStage ? w.firstStage : w.fx;
    if (!reuseFirstStage) f(im1 * h, y, w.fx);
    for (std::size_t j = outputStart; j < n; ++j) next[j] = outputs[j];
}

}  // namespace gentrans
