#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

#include "core/LanePair.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {

// Per run: the peak (the value of largest magnitude, sign kept) of every result column, its final
// value, the largest swing of the rotor angle from its start |delta(t) - delta(0)| and the time
// at which that swing is first reached.
inline constexpr std::size_t StudyMetricCount = 2 * ResultColumnCount + 2;
using RunMetrics = std::array<double, StudyMetricCount>;

// A run's metrics and first pole slip (model/PoleSlip.h) taken row by row as the rows are made,
// so that a study need not read a table back once it has left the cache. Fed every row of a
// table in order it gives exactly MetricsOf and FirstPoleSlip of that table.
class RowSummary {
public:
    explicit RowSummary(double disturbanceTime = std::numeric_limits<double>::infinity())
        : disturbanceTime_(disturbanceTime) {}

    // A row of ResultColumnCount entries, the next of the run; the last one added is read again by
    // metrics() and must still be there then.
    void add(const double* row) {
        if (rows_++ == 0) {
            start(row);
            return;
        }
        for (std::size_t p = 0; p < Pairs; ++p) {
            LanePair value;
            std::memcpy(&value, row + 2 * p, sizeof value);
            const LanePair magnitude = reinterpret_cast<LanePair>(reinterpret_cast<Bits>(value) & noSign());
            // A peak taken is a peak kept: the same choice as |value| > |peak|, NaN never taken.
            const Bits larger = magnitude > peakMagnitudes_[p];
            peaks_[p] = reinterpret_cast<LanePair>((larger & reinterpret_cast<Bits>(value)) |
                                                   (~larger & reinterpret_cast<Bits>(peaks_[p])));
            peakMagnitudes_[p] = reinterpret_cast<LanePair>((larger & reinterpret_cast<Bits>(magnitude)) |
                                                            (~larger & reinterpret_cast<Bits>(peakMagnitudes_[p])));
        }
        const double delta = row[DeltaColumn];
        const double deviation = std::fabs(delta - firstDelta_);
        if (deviation > swing_) {
            swing_ = deviation;
            swingTime_ = row[0];
        }
        if (beforeDisturbance_ && row[0] <= disturbanceTime_) {
            deltaBefore_ = delta;
        } else {
            beforeDisturbance_ = false;
            if (!slipped_ && std::fabs(delta - deltaBefore_) > std::numbers::pi) {
                slipped_ = true;
                slipTime_ = row[0];
            }
        }
        last_ = row;
    }

    // NaN throughout for a run without rows.
    RunMetrics metrics() const {
        RunMetrics metrics;
        metrics.fill(std::numeric_limits<double>::quiet_NaN());
        if (rows_ == 0) return metrics;
        for (std::size_t p = 0; p < Pairs; ++p) {
            metrics[2 * p] = peaks_[p][0];
            metrics[2 * p + 1] = peaks_[p][1];
        }
        std::copy(last_, last_ + ResultColumnCount, metrics.data() + ResultColumnCount);
        metrics[2 * ResultColumnCount] = swing_;
        metrics[2 * ResultColumnCount + 1] = swingTime_;
        return metrics;
    }

    std::optional<double> poleSlip() const {
        if (!slipped_) return std::nullopt;
        return slipTime_;
    }

private:
    template <int W>
    friend class RowSummaryLanes;
    static constexpr std::size_t DeltaColumn = 10;
    static_assert(ResultColumnCount % 2 == 0);
    static constexpr std::size_t Pairs = ResultColumnCount / 2;
    using Bits = std::int64_t __attribute__((vector_size(16)));
    static Bits noSign() { return Bits{} + INT64_MAX; }

    void start(const double* row) {
        for (std::size_t p = 0; p < Pairs; ++p) {
            std::memcpy(&peaks_[p], row + 2 * p, sizeof peaks_[p]);
            peakMagnitudes_[p] = reinterpret_cast<LanePair>(reinterpret_cast<Bits>(peaks_[p]) & noSign());
        }
        firstDelta_ = row[DeltaColumn];
        swingTime_ = row[0];
        deltaBefore_ = row[DeltaColumn];
        last_ = row;
    }

    LanePair peaks_[Pairs] = {};
    LanePair peakMagnitudes_[Pairs] = {};
    const double* last_ = nullptr;
    double firstDelta_ = 0;
    double swing_ = 0;
    double swingTime_ = 0;
    double disturbanceTime_;
    double deltaBefore_ = 0;
    double slipTime_ = 0;
    std::size_t rows_ = 0;
    bool beforeDisturbance_ = true;
    bool slipped_ = false;
};

// Every row of a generator's table in order; a table of another width gives no rows.
inline RowSummary RowSummaryOf(const ResultTable& results,
                               double disturbanceTime = std::numeric_limits<double>::infinity()) {
    RowSummary summary(disturbanceTime);
    if (results.columnCount() != static_cast<std::size_t>(ResultColumnCount)) return summary;
    for (std::size_t r = 0; r < results.rowCount(); ++r) summary.add(results.row(r));
    return summary;
}

}  // namespace gentrans
