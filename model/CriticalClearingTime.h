#pragma once

#include <atomic>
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
    double accuracy = 1e-3;  // the bracket's width at the end, seconds
    double horizon = 5.0;    // seconds after the longest clearing that a run must keep in step
    unsigned threads = 0;    // 0: one per core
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

struct ClearingTimeResult {
    ClearingTimeOutcome outcome = ClearingTimeOutcome::Found;
    double stableDuration = 0;    // the longest duration found to keep in step (Found, AboveRange)
    double unstableDuration = 0;  // the shortest duration found to slip (Found, BelowRange)
    double runDuration = 0;       // of every trial run: faultStart + longest + horizon
    int rounds = 0;
    int runs = 0;
};

// The events of one trial: {T:us=X, T+duration:us=1}.
EventList FaultEvents(double faultStart, double residual, double duration);

// The critical clearing time of a fault of residual voltage X from T: the longest fault
// duration after which the machine keeps in step (no pole slip, model/PoleSlip.h) over the
// horizon. Every trial is an ordinary run of `settings` (its own events replaced by the fault's,
// a single run of runDuration seconds, so every trial has the same step), made as Calculate makes
// it on the table prepared once; a trial that slips ends at its slip. First the two ends of the
// range, then rounds of k-section: k = threads x lanes trial durations spread evenly inside the
// bracket, run side by side (model/ManyRuns.h); the bracket shrinks to the neighbours around the
// shortest slipping trial, until it is no wider than the accuracy. Each trial's verdict is its
// scalar run's, so the result depends on threads and lanes only through k.
// A run that fails (a floating-point fault of a diverging machine) counts as out of step.
// Throws Error for a settings problem (the RLC circuit, a bad range) and the preparation's
// failures; Cancelled("The critical clearing time search was cancelled") once search.cancelled
// is set, whatever the trials of that round found.
ClearingTimeResult CriticalClearingTime(const ParameterTable& table, const RunSettings& settings,
                                        const ClearingTimeSearch& search);

// "critical clearing time: V s (stable at A s, unstable at B s)" or the sentence of the outcome.
std::string ClearingTimeText(const ClearingTimeResult& result, const ClearingTimeSearch& search);

}  // namespace gentrans
