#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>

#include "core/ResultTable.h"
#include "core/Vector.h"
#include "model/RowSummary.h"
#include "model/RunSettings.h"
#include "model/SimulationState.h"

namespace gentrans {

// How many runs go side by side in one core's vector registers: 1 (one run at a time), 2 (SSE2)
// or 4 (AVX, where the processor has it); 0 means the widest the processor has.
// Returns the width actually used: 4 falls back to 2 without AVX.
unsigned LaneWidth(unsigned requested);

// Throws Error("The number of lanes must be 1, 2 or 4 (or 0 for the widest), not <n>").
void CheckLaneCount(long long lanes);

struct ManyRunsControl {
    unsigned threads = 0;                             // 0: one per core
    unsigned lanes = 0;                               // see LaneWidth
    const std::atomic<bool>* cancelled = nullptr;     // polled before each run starts
    std::atomic<std::size_t>* runsInLanes = nullptr;  // when given, counts the runs made in lanes
};

// The threads and lanes a front end was asked for, checked alike in every front end: threads 0
// (one per core) or more, lanes as CheckLaneCount. More threads than the processor has cores are
// capped to them: they would only wait for a core, each on its own stack, and change no result.
// Throws Error("The number of threads must be at least 1 (or 0 for one per core), not <n>").
ManyRunsControl CheckedSpread(long long threads, long long lanes);

// What the runner asks of its caller for run i: prepare(i, state, y0) prepares the run's model in
// state and its first row in y0 (throwing makes the run fail with that failure); then exactly
// one of done(i, table) or failed(i, failure) is called, from any worker thread, never twice at
// once for the same i. Runs not started when cancelled get neither.
struct ManyRunsCalls {
    std::function<void(std::size_t run, SimulationState& state, Vector& y0)> prepare;
    std::function<void(std::size_t run, ResultTable&& results)> done;
    std::function<void(std::size_t run, std::exception_ptr failure)> failed;
    // When set, run i lasts duration(i) seconds instead of the settings' duration (same step rate).
    std::function<double(std::size_t run)> duration;
    // When set, changes run i's own settings (its events) before it is integrated.
    std::function<void(std::size_t run, RunSettings& own)> adjust;
    // When set, run i ends after the first step whose row this accepts (true), as a model that
    // StopsEarly (core/RungeKuttaIntegrate.h) ends it: its table keeps the rows up to that one.
    // Called for every step of the run in order, from the thread that makes it.
    std::function<bool(std::size_t run, const double* row)> stopAfter;
    // When set, called in place of done with the run's summary (model/RowSummary.h, disturbance
    // at the first event of the run's own settings), taken as the rows were made where the run
    // went in a lane; the summary reads the table's last row.
    std::function<void(std::size_t run, ResultTable&& results, const RowSummary& summary)> summarised;
    // With summarised: false when the caller needs the summary only. Runs in lanes then keep only
    // their last two rows, summarised gets an empty table, and an IntegrationFailure keeps only
    // the last finished row (its time, finishedRowCount and message are as ever).
    bool keepsTables = true;
};

// Makes `count` runs with the settings' scheme, duration and step rate, spread over the worker
// threads and, where the prepared model is a generator, over the lanes of each thread. Every
// run's table or failure is exactly the one Integrate gives for it alone, whatever the lanes.
void RunMany(std::size_t count, const RunSettings& settings, const ManyRunsCalls& calls,
             const ManyRunsControl& control = {});

}  // namespace gentrans
