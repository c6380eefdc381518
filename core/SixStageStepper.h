#pragma once

#include <cstddef>

#include "core/Stepper.h"

namespace gentrans {

// The six-stage fifth-order scheme of Nystroem. Every combination acts on all entries alike
// (time and outputs included) in exactly the order written: the reference results hold its bits.
struct SixStageStepper {
    static constexpr int StageCount = 6;

    template <class First, class Stage>
    [[gnu::always_inline]] static void step(First& first, Stage& stage, std::size_t n, double* y, double* next,
                                            const StepWork& w, double h, double im1, double ii) {
        using stepper::OneThird;
        double* const s = w.s;
        const double* const k1 = w.k1;
        const double* const k2 = w.k2;
        const double* const k3 = w.k3;
        const double* const k4 = w.k4;
        const double* const k5 = w.k5;
        const double* const k6 = w.k6;
        // stages at t = (i - 1) h, (i - 2/3) h, (i - 3/5) h, i h, (i - 1/3) h, (i - 1/5) h
        first(im1 * h, y, w.k1);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + k1[j] * OneThird;
        stage((im1 + OneThird) * h, s, w.k2);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + (k1[j] * 4 + k2[j] * 6) * 0.04;
        stage((im1 + 0.4) * h, s, w.k3);
        for (std::size_t j = 0; j < n; ++j) s[j] = ((y[j] + (k3[j] * 15) * 0.25) - k2[j] * 3) + k1[j] * 0.25;
        stage(ii * h, s, w.k4);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + (((k4[j] * 8 - k3[j] * 50) + k2[j] * 90) + k1[j] * 6) / 81;
        stage((ii - OneThird) * h, s, w.k5);
        for (std::size_t j = 0; j < n; ++j) s[j] = y[j] + (((k4[j] * 8 + k3[j] * 10) + k2[j] * 36) + k1[j] * 6) / 75;
        stage((ii - 0.2) * h, s, w.k6);
        for (std::size_t j = 0; j < n; ++j)
            next[j] = y[j] + (((k1[j] * 23 + k3[j] * 125) - k5[j] * 81) + k6[j] * 125) / 192;
    }
};

}  // namespace gentrans
