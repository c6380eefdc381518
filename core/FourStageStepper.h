#pragma once

#include <cstddef>

#include "core/Stepper.h"

namespace gentrans {

// The classical four-stage scheme (fourth order). Every combination acts on all entries alike
// (time and outputs included) in exactly the order written: the reference results hold its bits.
// The tableau is written once over the value type of an entry: a double here, lanes in
// core/LaneGroupIntegrate.h.
// Whole registers pass between always-inlined code only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
struct FourStageTableau {
    // stages at t = (i - 1) h, (i - 1/2) h twice, i h
    template <class V>
    [[gnu::always_inline]] static V timeMiddle(const V& ii, const V& h) {
        return (ii - 0.5) * h;
    }
    template <class V>
    [[gnu::always_inline]] static V timeEnd(const V& ii, const V& h) {
        return ii * h;
    }
    template <class V>
    [[gnu::always_inline]] static V inputMiddle(const V& y, const V& k) {
        return y + k * 0.5;
    }
    template <class V>
    [[gnu::always_inline]] static V inputEnd(const V& y, const V& k3) {
        return y + k3;
    }
    // y + ((((k1 + k2) + k2) + k3) + k3) + k4) * 1/6
    template <class V>
    [[gnu::always_inline]] static V result(const V& y, const V& k1, const V& k2, const V& k3, const V& k4) {
        return y + (((((k1 + k2) + k2) + k3) + k3) + k4) * stepper::OneSixth;
    }
};

#pragma GCC diagnostic pop

struct FourStageStepper {
    static constexpr int StageCount = 4;

    template <class First, class Stage>
    [[gnu::always_inline]] static void step(First& first, Stage& stage, std::size_t n, double* y, double* next,
                                            const StepWork& w, double h, double im1, double ii) {
        using T = FourStageTableau;
        double* const s = w.s;
        const double* const k1 = w.k1;
        const double* const k2 = w.k2;
        const double* const k3 = w.k3;
        const double* const k4 = w.k4;
        first(im1 * h, y, w.k1);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::inputMiddle(y[j], k1[j]);
        stage(T::timeMiddle(ii, h), s, w.k2);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::inputMiddle(y[j], k2[j]);
        stage(T::timeMiddle(ii, h), s, w.k3);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::inputEnd(y[j], k3[j]);
        stage(T::timeEnd(ii, h), s, w.k4);
        for (std::size_t j = 0; j < n; ++j) next[j] = T::result(y[j], k1[j], k2[j], k3[j], k4[j]);
    }
};

}  // namespace gentrans
