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
// the run failed. A model that StopsEarly may end the run after any step. A model that
// HandsOverRows gets its rows through rowsMade; the table returned then holds the rows since the
// last hand-over but one (its last row the run's last), and a failure keeps only the last
// finished row.
// StaticWidth > 0 fixes the row length at compile time so the entry loops unroll; 0 reads it from
// y0. Always inlined, lambdas included, so that each instruction-set build of a caller gets the
// whole loop built for it.
template <Stepper S, std::size_t StaticWidth, class F>
[[gnu::always_inline]] inline ResultTable IntegrateLoop(int outputStartColumn, F& f, const Vector& y0, double h,
                                                        int stepCount) {
    const std::size_t n = StaticWidth ? StaticWidth : y0.size();
    std::size_t rows = stepCount >= 1 ? static_cast<std::size_t>(stepCount) + 1 : 1;
    if constexpr (HandsOverRows<F>) rows = std::min(rows, std::max<std::size_t>(f.rowWindow(), 2));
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
    // Steps whose rows were handed over before table row 0 (always 0 for a model that keeps its rows).
    std::size_t base = 0;
    [[maybe_unused]] std::size_t last = 0;  // the table row of the newest row
    try {
        for (; i <= stepCount; ++i) {
            std::size_t here = static_cast<std::size_t>(i) - base;
            if constexpr (HandsOverRows<F>) {
                if (here == rows) {
                    f.rowsMade(table.row(0), rows - 1, n);
                    std::copy(table.row(rows - 1), table.row(rows - 1) + n, table.row(0));
                    base += rows - 1;
                    here = 1;
                }
            }
            double* const y = table.row(here - 1);
            double* const next = table.row(here);
            policy.take(
                f, work, y, n, [&]() __attribute__((always_inline)) {
                    RowStep<S>(f, afterStage, n, outputStart, y, next, work, h, i);
                });
            last = here;
            if constexpr (StopsEarly<F>) {
                if (f.stopAfter(next)) {
                    table.keepFirstRows(here + 1);
                    break;
                }
            }
        }
    } catch (const FloatingPointError& fault) {
        // Every stage is tested once the fault is sought: the last evaluation made is the one that faulted.
        const std::size_t here = static_cast<std::size_t>(i) - base;
        const int column = NonFiniteColumnOfStep(work.fx, work.firstStage, table.row(here), n);
        if constexpr (HandsOverRows<F>)
            throw IntegrationFailure(fault.message(), table.row(here - 1), n, static_cast<std::size_t>(i), h, column);
        throw IntegrationFailure(fault.message(), table, static_cast<std::size_t>(i), h, column);
    }
    if constexpr (HandsOverRows<F>) {
        f.rowsMade(table.row(0), last + 1, n);
        table.keepFirstRows(last + 1);
    }
    return table;
}

}  // namespace gentrans
