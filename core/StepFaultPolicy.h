#pragma once

#include <algorithm>
#include <cstddef>

#include "core/FloatingPoint.h"
#include "core/FourStageStepper.h"
#include "core/IntegrationFailure.h"
#include "core/SixStageStepper.h"
#include "core/Stepper.h"

namespace gentrans {

// When a run tests for floating-point faults, and what it does with a faulted step. Faults are
// tested after every stage unless the model ReplaysSteps: the sticky flags cannot tell which of
// two faults came first, and a 0/0 in one stage often turns into a division by zero in the next.
// Each test waits for all arithmetic in flight, so a model that replays its steps is tested once
// per step, and a step that faulted (or threw, perhaps after an earlier fault) is repeated from
// its start with a test after every stage: the failure reported is the one that came first,
// exactly as if every stage had been tested.
template <class F>
class StepFaultPolicy {
public:
    [[gnu::always_inline]] void afterStage() const {
        if (testEveryStage_) ThrowOnFloatingPointFault();
    }

    // Runs step() from the stored row y (n entries) and tests it. A replay first sets y and the
    // model back to what they were before the first stage (kept in w). Throws the step's
    // FloatingPointError, or whatever the model threw.
    template <class Step>
    [[gnu::always_inline]] void take(F& f, const StepWork& w, double* y, std::size_t n, Step&& step) {
        if constexpr (ReplaysSteps<F>) {
            bool faulted;
            try {
                step();
                FloatingPointBarrier();
                faulted = RaisedFloatingPointFaults() != 0;
            } catch (...) {
                faulted = true;  // perhaps after an earlier fault: the replay tells
            }
            if (faulted) {
                ClearFloatingPointFlags();
                // So that after the replay fx holds only what the replay evaluated.
                std::fill(w.fx, w.fx + n, 0.0);
                std::copy(w.storedRow, w.storedRow + n, y);
                f.rewindRunState(w.runStateBefore);
                f.forgetKeptResults();
                testEveryStage_ = true;
                step();
                testEveryStage_ = false;
                ThrowOnFloatingPointFault();
            }
        } else {
            step();
            ThrowOnFloatingPointFault();
        }
    }

private:
    bool testEveryStage_ = !ReplaysSteps<F>;
};

// The scalar step from y (row i - 1, N entries, changed in place as the model changes it) to
// next, with a fault test after every stage and at the end: the replay of a faulted step, for
// code that tests a step of several runs at once and must find which of them faulted. Throws
// the step's failure; for a FloatingPointError nonFiniteColumn receives the column the scalar
// run names (see NonFiniteColumnOfStep), provided next held the faulting attempt's new row, as
// the scalar run's does when it replays.
template <std::size_t N, class F>
void ReplayScalarStep(bool useSixStage, int outputStartColumn, F& f, double* y, double* next, double h, int i,
                      int* nonFiniteColumn = nullptr) {
    double rows[StepWork::RowCount * N] = {};
    StepWork w = StepWork::in(rows, N);
    const std::size_t outputStart = static_cast<std::size_t>(std::max(outputStartColumn, 0));
    auto testStage = [] { ThrowOnFloatingPointFault(); };
    try {
        if (useSixStage)
            RowStep<SixStageStepper>(f, testStage, N, outputStart, y, next, w, h, i);
        else
            RowStep<FourStageStepper>(f, testStage, N, outputStart, y, next, w, h, i);
        ThrowOnFloatingPointFault();
    } catch (const FloatingPointError&) {
        if (nonFiniteColumn) *nonFiniteColumn = NonFiniteColumnOfStep(w.fx, w.firstStage, next, N);
        throw;
    }
}

}  // namespace gentrans
