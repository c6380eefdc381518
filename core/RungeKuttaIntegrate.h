#pragma once

#include <type_traits>

#include "core/FloatingPoint.h"
#include "core/FourStageStepper.h"
#include "core/IntegrateLoop.h"
#include "core/ResultTable.h"
#include "core/SixStageStepper.h"
#include "core/Stepper.h"
#include "core/Vector.h"
#include "core/VectorRegisters.h"

namespace gentrans {

namespace rk_detail {

template <std::size_t StaticWidth, class F>
ResultTable integrate(bool useSixStage, int outputStartColumn, F& f, const Vector& y0, double h, int stepCount) {
    if (useSixStage) return IntegrateLoop<SixStageStepper, StaticWidth>(outputStartColumn, f, y0, h, stepCount);
    return IntegrateLoop<FourStageStepper, StaticWidth>(outputStartColumn, f, y0, h, stepCount);
}

// The same steps built for AVX, chosen at run time where the processor has it: the entry loops
// take four entries an instruction instead of two. Each lane is the same IEEE operation as in
// the plain build (no fused multiply-add, no reassociation), so the bits are the same.
template <std::size_t StaticWidth, class F>
[[gnu::target("avx")]] ResultTable integrateAvx(bool useSixStage, int outputStartColumn, F& f, const Vector& y0,
                                                double h, int stepCount) {
    if (useSixStage) return IntegrateLoop<SixStageStepper, StaticWidth>(outputStartColumn, f, y0, h, stepCount);
    return IntegrateLoop<FourStageStepper, StaticWidth>(outputStartColumn, f, y0, h, stepCount);
}

}  // namespace rk_detail

// Fixed-step explicit Runge-Kutta from y0[0] to tEnd in stepCount steps: FourStageStepper, or
// SixStageStepper where useSixStage is set, driven by IntegrateLoop. Returns stepCount + 1 rows
// of y0.size() entries; columns from outputStartColumn on hold the model's outputs at the stored
// row before each step.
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
