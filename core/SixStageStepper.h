#pragma once

#include <cstddef>

#include "core/Stepper.h"

namespace gentrans {

// The six-stage fifth-order scheme of Nystroem. Every combination acts on all entries alike
// (time and outputs included) in exactly the order written: the reference results hold its bits.
// The tableau is written once over the value type of an entry: a double here, lanes in
// core/LaneGroupIntegrate.h.
// Whole registers pass between always-inlined code only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
struct SixStageTableau {
    // stages at t = (i - 1) h, (i - 2/3) h, (i - 3/5) h, i h, (i - 1/3) h, (i - 1/5) h
    template <class V>
    [[gnu::always_inline]] static V time2(const V& im1, const V& h) {
        return (im1 + stepper::OneThird) * h;
    }
    template <class V>
    [[gnu::always_inline]] static V time3(const V& im1, const V& h) {
        return (im1 + 0.4) * h;
    }
    template <class V>
    [[gnu::always_inline]] static V time4(const V& ii, const V& h) {
        return ii * h;
    }
    template <class V>
    [[gnu::always_inline]] static V time5(const V& ii, const V& h) {
        return (ii - stepper::OneThird) * h;
    }
    template <class V>
    [[gnu::always_inline]] static V time6(const V& ii, const V& h) {
        return (ii - 0.2) * h;
    }
    template <class V>
    [[gnu::always_inline]] static V input2(const V& y, const V& k1) {
        return y + k1 * stepper::OneThird;
    }
    template <class V>
    [[gnu::always_inline]] static V input3(const V& y, const V& k1, const V& k2) {
        return y + (k1 * 4.0 + k2 * 6.0) * 0.04;
    }
    template <class V>
    [[gnu::always_inline]] static V input4(const V& y, const V& k1, const V& k2, const V& k3) {
        return ((y + (k3 * 15.0) * 0.25) - k2 * 3.0) + k1 * 0.25;
    }
    template <class V>
    [[gnu::always_inline]] static V input5(const V& y, const V& k1, const V& k2, const V& k3, const V& k4) {
        return y + (((k4 * 8.0 - k3 * 50.0) + k2 * 90.0) + k1 * 6.0) / 81.0;
    }
    template <class V>
    [[gnu::always_inline]] static V input6(const V& y, const V& k1, const V& k2, const V& k3, const V& k4) {
        return y + (((k4 * 8.0 + k3 * 10.0) + k2 * 36.0) + k1 * 6.0) / 75.0;
    }
    template <class V>
    [[gnu::always_inline]] static V result(const V& y, const V& k1, const V& k3, const V& k5, const V& k6) {
        return y + (((k1 * 23.0 + k3 * 125.0) - k5 * 81.0) + k6 * 125.0) / 192.0;
    }
};

#pragma GCC diagnostic pop

struct SixStageStepper {
    static constexpr int StageCount = 6;

    template <class First, class Stage>
    [[gnu::always_inline]] static void step(First& first, Stage& stage, std::size_t n, double* y, double* next,
                                            const StepWork& w, double h, double im1, double ii) {
        using T = SixStageTableau;
        double* const s = w.s;
        const double* const k1 = w.k1;
        const double* const k2 = w.k2;
        const double* const k3 = w.k3;
        const double* const k4 = w.k4;
        const double* const k5 = w.k5;
        const double* const k6 = w.k6;
        first(im1 * h, y, w.k1);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::input2(y[j], k1[j]);
        stage(T::time2(im1, h), s, w.k2);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::input3(y[j], k1[j], k2[j]);
        stage(T::time3(im1, h), s, w.k3);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::input4(y[j], k1[j], k2[j], k3[j]);
        stage(T::time4(ii, h), s, w.k4);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::input5(y[j], k1[j], k2[j], k3[j], k4[j]);
        stage(T::time5(ii, h), s, w.k5);
        for (std::size_t j = 0; j < n; ++j) s[j] = T::input6(y[j], k1[j], k2[j], k3[j], k4[j]);
        stage(T::time6(ii, h), s, w.k6);
        for (std::size_t j = 0; j < n; ++j) next[j] = T::result(y[j], k1[j], k3[j], k5[j], k6[j]);
    }
};

}  // namespace gentrans
