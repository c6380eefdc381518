#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "model/ParameterTable.h"
#include "model/RunSettings.h"
#include "model/Scenario.h"

namespace gentrans {

// The fault whose critical clearing time is sought, and how closely.
struct ClearingTimeSearch {
    double faultStart = 1.0;  // T: the power-system voltage becomes residual * Us once t > T
    double residual = 0.0;    // X
    double shortest = 0.0;    // the range of fault durations searched, seconds
    double longest = 1.0;
    double accuracy = 1e-3;  // the bracket's width at the end, seconds; less than longest - shortest
    double horizon = 5.0;    // seconds after the longest clearing that a run must keep in step
    unsigned threads = 0;    // 0: one per core; threads and lanes change only the speed
    unsigned lanes = 0;      // runs side by side in each core's vector registers (LaneWidth)
    // When given and set (from any thread), the search ends with Cancelled: asked between
    // rounds, and the trials of a round end at their next step.
    const std::atomic<bool>* cancelled = nullptr;
};

enum class ClearingTimeOutcome {
    Found,       // stable at stableDuration, unstable at unstableDuration, at most accuracy apart
    BelowRange,  // already the shortest duration slips: the critical clearing time is below it
    AboveRange,  // even the longest duration keeps in step: the critical clearing time is above it
};

// The trial durations of every round after the two ends: the scan of the whole range and each
// refinement of the bracket. Fixed, so that no machine changes a verdict or the result.
inline constexpr int ClearingTimeTrialsPerRound = 16;

struct ClearingTimeResult {
    ClearingTimeOutcome outcome = ClearingTimeOutcome::Found;
    double stableDuration = 0;    // the trial below the first that slipped (Found), the longest (AboveRange)
    double unstableDuration = 0;  // the shortest trial found out of step (Found, BelowRange)
    bool unstableFailed = false;  // that trial's run failed (diverged) rather than slipped
    // The shortest trial above unstableDuration that kept in step again, if any did.
    std::optional<double> stableAgainDuration;
    double runDuration = 0;  // of every trial run: faultStart + longest + horizon
    int rounds = 0;
    int runs = 0;
    int failedRuns = 0;   // trials whose run failed (a diverging machine), counted out of step
    std::string failure;  // the message of the shortest of them
};

// The events of one trial: {T:us=X, T+duration:us=1}.
EventList FaultEvents(double faultStart, double residual, double duration);

// The critical clearing time of a fault of residual voltage X from T: the longest fault
// duration after which the machine keeps in step (no pole slip, model/PoleSlip.h) over the
// horizon. Every trial is an ordinary run of `settings` (its own events replaced by the fault's,
// a single run of runDuration seconds, so every trial has the same step), made as Calculate makes
// it on the table prepared once; a trial that slips ends at its slip. First the two ends of the
// range; then the first instability from below: a scan of the range on a grid of
// ClearingTimeTrialsPerRound durations spread evenly inside it, then rounds of as many spread
// evenly between the last stable trial below the first one out of step and that one, until they
// are no further apart than the accuracy. The trials of a round run side by side
// (model/ManyRuns.h); each verdict is its scalar run's, so threads and lanes change only the speed.
// A run that fails (a floating-point fault of a diverging machine) counts as out of step.
// Throws Error for a settings problem (the RLC circuit, a bad range, an accuracy not below the
// range) and the preparation's failures; Cancelled("The critical clearing time search was
// cancelled") once search.cancelled is set, whatever the trials of that round found.
ClearingTimeResult CriticalClearingTime(const ParameterTable& table, const RunSettings& settings,
                                        const ClearingTimeSearch& search);

enum class RoundTowards { Down, Up };

// Seconds to the decimals of the accuracy (0.001: three, 0.005: three, 0.1: one), rounded down or
// up so that the text read back never crosses the value: a printed stable duration is not above
// its trial, an unstable one not below. The shortest round-trip text below 1e-15 s of accuracy.
std::string SecondsToAccuracy(double seconds, double accuracy, RoundTowards towards);

// "critical clearing time: V s (stable at A s, unstable at B s)" or the sentence of the outcome,
// durations to the accuracy's decimals; "; stable again at C s" where a longer trial kept in step.
std::string ClearingTimeText(const ClearingTimeResult& result, const ClearingTimeSearch& search);

// "trial runs: N in R rounds, each S s", and how many failed where any did.
std::string ClearingTimeRunsText(const ClearingTimeResult& result);

}  // namespace gentrans
