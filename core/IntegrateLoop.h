#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/FloatingPoint.h"
#include "core/IntegrationFailure.h"
#include "core/ResultTable.h"
#include "core/StepFaultPolicy.h"
#include "core/Stepper.h"
#include "core/Vector.h"

namespace gentrans {

// Drives stepper S over stepCount steps of size h from the row y0, one table row per step, under
// the StepFaultPolicy. A fault keeps the rows before it: IntegrationFailure tells the caller when
// the run failed. A model that StopsEarly may end the run after any step.
// StaticWidth > 0 fixes the row length at compile time so the entry loops unroll; 0 reads it from
// y0. Always inlined, lambdas included, so that each instruction-set build of a caller gets the
// whole loop built for it.
template <Stepper S, std::size_t StaticWidth, class F>
[[gnu::always_inline]] inline ResultTable IntegrateLoop(int outputStartColumn, F& f, const Vector& y0, double h,
                                                        int stepCount) {
    const std::size_t n = StaticWidth ? StaticWidth : y0.size();
    const std::size_t rows = stepCount >= 1 ? static_cast<std::size_t>(stepCount) + 1 : 1;
    ResultTable table(rows, n);
    std::copy(y0.begin(), y0.end(), table.row(0));

    std::size_t width = n;
    if constexpr (StatesRowWidth<F>) width = std::max<std::size_t>(n, F::RowWidth);
    std::vector<double> block(StepWork::RowCount * width);
    StepWork work = StepWork::in(block.data(), width);
    StepFaultPolicy<F> policy;
    auto afterStage = [&policy]() __attribute__((always_inline)) { policy.afterStage(); };
    const std::size_t outputStart = static_cast<std::size_t>(std::max(outputStartColumn, 0));

    int i = 1;
    try {
        for (; i <= stepCount; ++i) {
            double* const y = table.row(static_cast<std::size_t>(i - 1));
            double* const next = table.row(static_cast<std::size_t>(i));
            policy.take(
                f, work, y, n, [&]() __attribute__((always_inline)) {
                    RowStep<S>(f, afterStage, n, outputStart, y, next, work, h, i);
                });
            if constexpr (StopsEarly<F>) {
                if (f.stopAfter(next)) {
                    table.keepFirstRows(static_cast<std::size_t>(i) + 1);
                    break;
                }
            }
        }
    } catch (const FloatingPointError& fault) {
        // Every stage is tested once the fault is sought: the last evaluation made is the one that faulted.
        const int column = NonFiniteColumnOfStep(work.fx, work.firstStage, table.row(static_cast<std::size_t>(i)), n);
        throw IntegrationFailure(fault.message(), table, static_cast<std::size_t>(i), h, column);
    }
    return table;
}

}  // namespace gentrans
