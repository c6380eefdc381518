#pragma once

#include <cstddef>

#include "core/Stepper.h"

namespace gentrans {

// The classical four-stage scheme (fourth order). Every combination acts on all entries alike
// (time and outputs included) in exactly the order written: the reference results hold its bits.
struct FourStageStepper {
    static constexpr int StageCount = 4;

    template <class First, class Stage>
    [[gnu::always_inline]] static void step(First& first, Stage& stage, std::size_t n, double* y, double* next,
                                            const StepWork& w, double h, double im1, double ii) {
        double* const s = w.s;
        const double* const k1 = w.k1;
        const double* const k2 = w.k2;
        const double* const k3 = w.k3;
        const double* const k4 = w.k4;
        first(im1 * h, y, w.k1);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k1[j] * 0.5;
        stage((ii - 0.5) * h, s, w.k2);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k2[j] * 0.5;
        stage((ii - 0.5) * h, s, w.k3);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k3[j];
        stage(ii * h, s, w.k4);
        // y + ((((k1 + k2) + k2) + k3) + k3) + k4) * 1/6
        for (std::size_t j = 0; j < n; ++j)
            next[j] = y[j] + (((((k1[j] + k2[j]) + k2[j]) + k3[j]) + k3[j]) + k4[j]) * stepper::OneSixth;
    }
};

}  // namespace gentrans
