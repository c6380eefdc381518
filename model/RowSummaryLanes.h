#pragma once

#include <cstddef>
#include <limits>
#include <numbers>

#include "core/Lanes.h"
#include "model/RowSummary.h"

namespace gentrans {

// Whole registers pass between always-inlined helpers only (see core/Lanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The RowSummary of W runs side by side, one per lane, fed the rows a lane group makes with
// entry j of every lane in one register. Storing each lane's row and summarising it alone cost a
// lane group as much as the scalar run spends on it; here each column is one vector operation for
// all lanes. Every lane's summary is exactly the RowSummary of the rows it was given.
template <int W>
class RowSummaryLanes {
public:
    using V = Lanes<W>;
    using M = LaneMask<W>;

    // The lane starts a run: no rows yet.
    void reset(int lane, double disturbanceTime) {
        started_[lane] = 0;
        disturbance_[lane] = disturbanceTime;
    }

    // The next row of every lane set in live.
    [[gnu::always_inline]] void add(const V* rows, M live) {
        const M fresh = live & ~started_;
        const M going = live & started_;
        const M noSign = M{} + std::numeric_limits<std::int64_t>::max();
        for (std::size_t j = 0; j < ResultColumnCount; ++j) {
            const V value = rows[j];
            const V magnitude = reinterpret_cast<V>(reinterpret_cast<M>(value) & noSign);
            const V peakMagnitude = reinterpret_cast<V>(reinterpret_cast<M>(peaks_[j]) & noSign);
            // A peak taken is a peak kept: |value| > |peak|, NaN never taken.
            const M taken = ((magnitude > peakMagnitude) & going) | fresh;
            peaks_[j] = Select<W>(taken, value, peaks_[j]);
        }
        const V t = rows[0];
        const V delta = rows[DeltaColumn];
        const V deviation = reinterpret_cast<V>(reinterpret_cast<M>(delta - firstDelta_) & noSign);
        const M further = (deviation > swing_) & going;
        swing_ = Select<W>(fresh, V{}, Select<W>(further, deviation, swing_));
        swingTime_ = Select<W>(further | fresh, t, swingTime_);
        firstDelta_ = Select<W>(fresh, delta, firstDelta_);

        const M before = beforeDisturbance_ & (t <= disturbance_);
        const M after = going & ~before;
        const V pi = V{} + std::numbers::pi;
        const V away = reinterpret_cast<V>(reinterpret_cast<M>(delta - deltaBefore_) & noSign);
        const M slips = after & ~slipped_ & (away > pi);
        slipped_ = (slipped_ | slips) & ~fresh;
        slipTime_ = Select<W>(slips, t, slipTime_);
        deltaBefore_ = Select<W>((going & before) | fresh, delta, deltaBefore_);
        beforeDisturbance_ = (beforeDisturbance_ & ~after) | fresh;
        started_ |= live;
    }

    // The lane's summary of the rows added since reset, to which the caller adds the run's last row
    // before it reads the metrics.
    RowSummary summary(int lane) const {
        RowSummary summary(disturbance_[lane]);
        if (!started_[lane]) return summary;
        for (std::size_t p = 0; p < RowSummary::Pairs; ++p) {
            summary.peaks_[p] = LanePair{peaks_[2 * p][lane], peaks_[2 * p + 1][lane]};
            summary.peakMagnitudes_[p] = reinterpret_cast<LanePair>(
                reinterpret_cast<RowSummary::Bits>(summary.peaks_[p]) & RowSummary::noSign());
        }
        summary.firstDelta_ = firstDelta_[lane];
        summary.swing_ = swing_[lane];
        summary.swingTime_ = swingTime_[lane];
        summary.deltaBefore_ = deltaBefore_[lane];
        summary.slipTime_ = slipTime_[lane];
        summary.beforeDisturbance_ = beforeDisturbance_[lane] != 0;
        summary.slipped_ = slipped_[lane] != 0;
        summary.rows_ = 1;
        return summary;
    }

private:
    static constexpr std::size_t DeltaColumn = RowSummary::DeltaColumn;
    V peaks_[ResultColumnCount] = {};
    V firstDelta_{}, swing_{}, swingTime_{}, deltaBefore_{}, slipTime_{};
    V disturbance_{};
    M started_{}, beforeDisturbance_{}, slipped_{};
};

#pragma GCC diagnostic pop

}  // namespace gentrans
