#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <exception>
#include <utility>

#include "core/FloatingPoint.h"
#include "core/FourStageStepper.h"
#include "core/IntegrationFailure.h"
#include "core/Lanes.h"
#include "core/ResultTable.h"
#include "core/SixStageStepper.h"
#include "core/StepFaultPolicy.h"
#include "core/VectorRegisters.h"

namespace gentrans {

// Several independent runs integrated side by side, one per lane of a vector register, each
// giving exactly the table (or the failure) that RungeKuttaIntegrate gives for it alone.
//
// A lane model F (W lanes) provides
//   static constexpr std::size_t RowWidth;                 the state row, as the scalar model's
//   void operator()(const Lanes<W>& t, Lanes<W>* y, Lanes<W>* r)  every lane's evaluation, exactly the
//       scalar model's operations in their order; may throw (the group then replays)
//   const Lanes<W>& runStates() const                      each lane's runStateChanges()
//   void setLaneRunState(int lane, unsigned long)          the lane's rewindRunState
//   S scalarModel(int lane)                                the lane's scalar model (ReplaysSteps)
//       with the lane's run state; adoptScalarState(lane, s) takes back the state s reached
//   void copyLane(int from, int to)                        an idle lane repeats a live one
// A feeder provides
//   bool take(int lane, LaneRunStart& start)  loads the next run into the lane of the model
//       (false: no more runs); start receives its first row, end time and step count
//   void finished(int lane, ResultTable&& table)
//   void failed(int lane, std::exception_ptr failure)
// and may provide, to see each row of a run once, in order, as soon as it is final,
//   void rowMade(int lane, const double* row)
// and may provide, to see the same rows a group step at a time with entry j of every lane in one
// register (rowMade then gets only a run's last row, and the only row of a run without steps),
//   void rowsMade(const Lanes<W>* rows, LaneMask<W> live)  after each step, the row it started from
// and may provide, to keep only the rows a run's end needs (each row is then gone two rows later,
// finished() gets an empty table and a failure keeps only the last finished row),
//   bool keepsTables() const
// and may provide, to end runs early as a scalar model that StopsEarly ends them,
//   bool stopsEarly() const                   whether stopAfter is to be asked at all
//   bool stopAfter(int lane, const double* row)  after each step, the lane's new row
// Runs may have different lengths and step sizes; a lane whose run ends takes the next run at
// once. Faults are tested once per group step; when a step faulted (in any lane) every live
// lane repeats it from its stored row with the scalar model and the scalar step, tested after
// every stage, so each run ends with its own failure or goes on with its own bits.
struct LaneRunStart {
    const double* y0 = nullptr;  // RowWidth entries; read while take() runs only
    double tEnd = 0;
    int stepCount = 0;
};

// Whole registers pass between always-inlined helpers only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lane_detail {

// The work of one group: every row entry as W lanes.
template <int W, std::size_t N>
struct GroupRows {
    using V = Lanes<W>;
    V rows[2][N];  // the row a step starts from and the row it makes, swapped after each step
    V* y = rows[0];
    V* next = rows[1];
    V stored[N], s[N], fx[N], firstStage[N];
    V k1[N], k2[N], k3[N], k4[N], k5[N], k6[N];
    V h, im1, ii;
    V runStatesBefore;  // at the step's start, where a replay starts
};

// One group step from y to next: the scalar step's operations, lane by lane. Returns whether the
// outputs were taken from the first stage (the scalar rule, applied when every lane may).
template <int W, std::size_t N, class F>
[[gnu::always_inline]] inline void groupStep(bool useSixStage, std::size_t outputStart, F& f, GroupRows<W, N>& g) {
    using V = Lanes<W>;
    const V h = g.h;
    const V im1 = g.im1;
    const V ii = g.ii;
    V* const y = g.y;
    V* const s = g.s;
    V *const k1 = g.k1, *const k2 = g.k2, *const k3 = g.k3, *const k4 = g.k4, *const k5 = g.k5, *const k6 = g.k6;
    V* const fx = g.fx;
    V* const first = g.firstStage;
    V* const next = g.next;

    // Unrolled into vector moves: as a loop it became a string copy, slower for so few bytes.
#pragma GCC unroll 32
    for (std::size_t j = 0; j < N; ++j) g.stored[j] = y[j];
    const V runStateBefore = g.runStatesBefore = f.runStates();
    f(im1 * h, y, first);
    LaneMask<W> changed = BitDifference<W>(y[0], g.stored[0]);
    for (std::size_t j = 1; j < N; ++j) changed |= BitDifference<W>(y[j], g.stored[j]);
    const LaneMask<W> repeatable = changed == 0;
    // Each stage's products and the next stage's input entry by entry, in one pass.
    if (!useSixStage) {
        using T = FourStageTableau;
        for (std::size_t j = 0; j < N; ++j) {
            k1[j] = first[j] * h;
            s[j] = T::inputMiddle(y[j], k1[j]);
        }
        f(T::timeMiddle(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k2[j] = fx[j] * h;
            s[j] = T::inputMiddle(y[j], k2[j]);
        }
        f(T::timeMiddle(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k3[j] = fx[j] * h;
            s[j] = T::inputEnd(y[j], k3[j]);
        }
        f(T::timeEnd(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k4[j] = fx[j] * h;
            next[j] = T::result(y[j], k1[j], k2[j], k3[j], k4[j]);
        }
    } else {
        using T = SixStageTableau;
        for (std::size_t j = 0; j < N; ++j) {
            k1[j] = first[j] * h;
            s[j] = T::input2(y[j], k1[j]);
        }
        f(T::time2(im1, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k2[j] = fx[j] * h;
            s[j] = T::input3(y[j], k1[j], k2[j]);
        }
        f(T::time3(im1, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k3[j] = fx[j] * h;
            s[j] = T::input4(y[j], k1[j], k2[j], k3[j]);
        }
        f(T::time4(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k4[j] = fx[j] * h;
            s[j] = T::input5(y[j], k1[j], k2[j], k3[j], k4[j]);
        }
        f(T::time5(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k5[j] = fx[j] * h;
            s[j] = T::input6(y[j], k1[j], k2[j], k3[j], k4[j]);
        }
        f(T::time6(ii, h), s, fx);
        for (std::size_t j = 0; j < N; ++j) {
            k6[j] = fx[j] * h;
            next[j] = T::result(y[j], k1[j], k3[j], k5[j], k6[j]);
        }
    }
    next[0] = y[0] + h;
    // A lane whose first stage is repeatable takes its outputs from it in the scalar run too;
    // the others evaluate again. Evaluating again for all gives the reusable lanes the same bits.
    const bool reuseFirstStage = AllSet<W>(repeatable & SameBits<W>(f.runStates(), runStateBefore));
    const V* outputs = first;
    if (!reuseFirstStage) {
        f(im1 * h, y, fx);
        outputs = fx;
    }
    for (std::size_t j = outputStart; j < N; ++j) next[j] = outputs[j];
}

template <int W, class F, class Feeder>
[[gnu::always_inline]] inline void integrateGroups(bool useSixStage, int outputStartColumn, F& f, Feeder& feeder) {
    constexpr std::size_t N = F::RowWidth;
    struct Slot {
        bool live = false;
        int step = 0;  // the step to make next: from row step - 1 to row step
        int stepCount = 0;
        double h = 0;
        ResultTable table;
        double recent[2][N];  // rows r & 1 in place of the table when none is kept
    };
    Slot slots[W];
    GroupRows<W, N> g{};
    const std::size_t outputStart = static_cast<std::size_t>(std::max(outputStartColumn, 0));
    bool keepsTables = true;
    if constexpr (requires { feeder.keepsTables(); }) keepsTables = feeder.keepsTables();
    auto rowOf = [&](Slot& slot, int r) -> double* {
        return keepsTables ? slot.table.row(static_cast<std::size_t>(r)) : slot.recent[r & 1];
    };

    // Each row as it becomes final, while it is still in the cache.
    auto rowMade = [&](int lane, const double* row) {
        if constexpr (requires { feeder.rowMade(lane, row); }) feeder.rowMade(lane, row);
    };
    constexpr bool groupRows = requires(const Lanes<W>* rows, LaneMask<W> live) { feeder.rowsMade(rows, live); };
    // A row nobody reads again need not leave the registers' copy.
    const bool storesRows = keepsTables || !groupRows;
    // The lane takes runs until one needs steps; false when none is left.
    auto fill = [&](int lane) -> bool {
        Slot& slot = slots[lane];
        slot.live = false;
        LaneRunStart start;
        while (feeder.take(lane, start)) {
            try {
                ClearFloatingPointFlags();
                double h = (start.tEnd - start.y0[0]) / start.stepCount;
                FloatingPointBarrier(h);
                ThrowOnFloatingPointFault();
                const std::size_t rows = start.stepCount >= 1 ? static_cast<std::size_t>(start.stepCount) + 1 : 1;
                ResultTable table = keepsTables ? ResultTable(rows, N) : ResultTable();
                double* const first = keepsTables ? table.row(0) : slot.recent[0];
                std::copy(start.y0, start.y0 + N, first);
                if (start.stepCount < 1) {
                    rowMade(lane, first);
                    feeder.finished(lane, std::move(table));
                    continue;
                }
                for (std::size_t j = 0; j < N; ++j) g.y[j][lane] = start.y0[j];
                slot.h = h;
                slot.step = 1;
                slot.stepCount = start.stepCount;
                slot.table = std::move(table);
                slot.live = true;
                return true;
            } catch (...) {
                feeder.failed(lane, std::current_exception());
            }
        }
        return false;
    };
    // Idle lanes repeat a live lane, so that they raise no fault of their own.
    auto coverIdleLanes = [&]() -> bool {
        int source = -1;
        for (int l = 0; l < W; ++l)
            if (slots[l].live) source = l;
        if (source < 0) return false;
        for (int l = 0; l < W; ++l) {
            if (slots[l].live) continue;
            f.copyLane(source, l);
            for (std::size_t j = 0; j < N; ++j) g.y[j][l] = g.y[j][source];
            slots[l].h = slots[source].h;
            slots[l].step = slots[source].step;
        }
        return true;
    };

    bool stopsEarly = false;
    if constexpr (requires { feeder.stopsEarly(); }) stopsEarly = feeder.stopsEarly();
    for (int l = 0; l < W; ++l) fill(l);
    if (!coverIdleLanes()) return;
    ClearFloatingPointFlags();
    // The step and the step counts of every lane, as the scalar step forms them from its count.
    auto loadSteps = [&]() {
        for (int l = 0; l < W; ++l) {
            g.h[l] = slots[l].h;
            g.im1[l] = static_cast<double>(slots[l].step - 1);
            g.ii[l] = static_cast<double>(slots[l].step);
        }
    };
    loadSteps();
    for (;;) {
        bool faulted;
        try {
            groupStep<W, N>(useSixStage, outputStart, f, g);
            FloatingPointBarrier();
            faulted = RaisedFloatingPointFaults() != 0;
        } catch (...) {
            faulted = true;  // the replay tells whose
        }
        bool lanesChanged = false;
        if (faulted) {
            for (int l = 0; l < W; ++l) {
                if (!slots[l].live) continue;
                double y[N];
                double next[N];  // the faulting attempt's row, as the scalar run's replay starts with it
                for (std::size_t j = 0; j < N; ++j) {
                    y[j] = g.stored[j][l];
                    next[j] = g.next[j][l];
                }
                int nonFiniteColumn = -1;
                f.setLaneRunState(l, static_cast<unsigned long>(g.runStatesBefore[l]));
                auto scalar = f.scalarModel(l);
                try {
                    ClearFloatingPointFlags();
                    ReplayScalarStep<N>(useSixStage, outputStartColumn, scalar, y, next, slots[l].h, slots[l].step,
                                        &nonFiniteColumn);
                } catch (...) {
                    ClearFloatingPointFlags();
                    std::exception_ptr failure = std::current_exception();
                    try {
                        throw;
                    } catch (const FloatingPointError& fault) {
                        // As the scalar run: the rows before the faulting step go with the failure.
                        const std::size_t finished = static_cast<std::size_t>(slots[l].step);
                        double* row = rowOf(slots[l], slots[l].step - 1);
                        for (std::size_t j = 0; j < N; ++j) row[j] = g.stored[j][l];
                        failure = std::make_exception_ptr(
                            keepsTables
                                ? IntegrationFailure(fault.message(), slots[l].table, finished, slots[l].h,
                                                     nonFiniteColumn)
                                : IntegrationFailure(fault.message(), row, N, finished, slots[l].h, nonFiniteColumn));
                    } catch (...) {
                    }
                    slots[l].live = false;
                    slots[l].table = ResultTable();
                    feeder.failed(l, failure);
                    lanesChanged = true;
                    continue;
                }
                f.adoptScalarState(l, scalar);
                for (std::size_t j = 0; j < N; ++j) {
                    g.y[j][l] = y[j];
                    g.next[j][l] = next[j];
                }
            }
            ClearFloatingPointFlags();
        }
        if constexpr (groupRows) {
            LaneMask<W> live{};
            for (int l = 0; l < W; ++l) live[l] = slots[l].live ? -1 : 0;
            feeder.rowsMade(static_cast<const Lanes<W>*>(g.y), live);
        }
        for (int l = 0; l < W; ++l) {
            Slot& slot = slots[l];
            if (!slot.live) continue;
            if (storesRows) {
                double* row = rowOf(slot, slot.step - 1);
                for (std::size_t j = 0; j < N; ++j) row[j] = g.y[j][l];
                if constexpr (!groupRows) rowMade(l, row);
            }
            bool ends = slot.step == slot.stepCount;
            if constexpr (requires(const double* row) { feeder.stopAfter(l, row); }) {
                if (stopsEarly) {  // after every step, the last one too, as the scalar run asks
                    double* const nextRow = rowOf(slot, slot.step);
                    for (std::size_t j = 0; j < N; ++j) nextRow[j] = g.next[j][l];
                    if (feeder.stopAfter(l, static_cast<const double*>(nextRow))) {
                        slot.table.keepFirstRows(static_cast<std::size_t>(slot.step) + 1);
                        ends = true;
                    }
                }
            }
            if (ends) {
                double* last = rowOf(slot, slot.step);
                for (std::size_t j = 0; j < N; ++j) last[j] = g.next[j][l];
                rowMade(l, last);
                slot.live = false;
                feeder.finished(l, std::move(slot.table));
                lanesChanged = true;
            }
        }
        std::swap(g.y, g.next);
        for (int l = 0; l < W; ++l) ++slots[l].step;
        // Counts below 2^53: adding one is exact, the bits of the converted count.
        g.im1 = g.ii;
        g.ii = g.ii + 1.0;
        if (lanesChanged) {
            for (int l = 0; l < W; ++l)
                if (!slots[l].live) fill(l);
            if (!coverIdleLanes()) return;
            loadSteps();
            ClearFloatingPointFlags();
        }
    }
}

}  // namespace lane_detail

// Integrates every run the feeder hands out, W = 4 lanes at a time. Call only where
// ProcessorHasAvx().
template <class F, class Feeder>
[[gnu::target("avx")]] void IntegrateLaneGroupsAvx(bool useSixStage, int outputStartColumn, F& f, Feeder& feeder) {
    ClearUpperVectorRegisters();
    lane_detail::integrateGroups<4>(useSixStage, outputStartColumn, f, feeder);
}

// The same with W = 2 lanes of SSE2, which every x86-64 processor has.
template <class F, class Feeder>
void IntegrateLaneGroupsSse2(bool useSixStage, int outputStartColumn, F& f, Feeder& feeder) {
    ClearUpperVectorRegisters();
    lane_detail::integrateGroups<2>(useSixStage, outputStartColumn, f, feeder);
}

#pragma GCC diagnostic pop

}  // namespace gentrans
