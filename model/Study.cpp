/*
 * Runs many variants of one parameter table and gathers a StudyRun for each. RunStudy checks the
 * varied columns, then gives RunMany callbacks that build run i from its row of values, store its
 * summary or record its failure. The callbacks share an atomic count of finished runs and the runs
 * vector, which is sized beforehand so that a run writes its own element and the results stay in
 * run order. With a poll function the work moves to a worker thread, while the calling thread
 * waits, reports progress and may cancel.
 */
#include "model/Study.h"

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "core/Error.h"
#include "core/IntegrationFailure.h"
#include "model/ManyRuns.h"
#include "model/NumberText.h"
#include "model/PoleSlip.h"
#include "model/SimulationState.h"

namespace gentrans {
namespace {

// Peaks fill the first ResultColumnCount places, finals the next, and the two swing metrics come
// last: with 3 result columns they would be at 0 to 2, 3 to 5, 6 and 7. StudyMetricCount must
// cover them all.
std::array<std::string, StudyMetricCount> makeMetricNames() {
    std::array<std::string, StudyMetricCount> names;
    for (std::size_t c = 0; c < ResultColumnCount; ++c) {
        names[c] = "peak_" + std::string(ResultColumnNames[c]);
        names[ResultColumnCount + c] = "final_" + std::string(ResultColumnNames[c]);
    }
    names[2 * ResultColumnCount] = "delta_swing";
    names[2 * ResultColumnCount + 1] = "delta_swing_time";
    return names;
}

RunMetrics failedMetrics() {
    RunMetrics metrics;
    metrics.fill(std::numeric_limits<double>::quiet_NaN());
    return metrics;
}

}  // namespace

const std::array<std::string, StudyMetricCount>& StudyMetricNames() {
    static const std::array<std::string, StudyMetricCount> names = makeMetricNames();
    return names;
}

RunMetrics MetricsOf(const ResultTable& results) { return RowSummaryOf(results).metrics(); }

std::vector<StudyRun> RunStudy(const ParameterTable& base, const RunSettings& settings, std::span<const int> columns,
                               std::span<const double> values, const StudyControl& control,
                               std::span<const EventQuantity> eventQuantities) {
    const std::size_t columnCount = columns.size();
    const std::size_t width = columnCount + eventQuantities.size();
    for (std::size_t j = 0; j < columnCount; ++j) {
        if (!CanVaryParameter(settings.problemType, columns[j]))
            throw Error("Parameter " + std::to_string(columns[j]) + " cannot be varied for this problem type");
        // The later value would overwrite the earlier one in every run.
        for (std::size_t k = 0; k < j; ++k)
            if (columns[k] == columns[j]) throw Error("Parameter " + std::to_string(columns[j]) + " is varied twice");
    }
    // With nothing varied, empty values mean one run of the base table, which matches the single
    // run GridRunCount gives for no parameters.
    const std::size_t runCount = width == 0 ? (values.empty() ? 1 : 0) : values.size() / width;

    std::vector<StudyRun> runs(runCount);
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> finished{0};
    ManyRunsCalls calls;
    calls.prepare = [&](std::size_t i, SimulationState& state, Vector& y0) {
        ParameterTable table = base;
        // The values are row-major: with width 3, run 2 owns values[6] to values[8], the columns
        // first and the event quantities after them.
        for (std::size_t j = 0; j < columnCount; ++j)
            table.setCell(columns[j], 1, FormatRoundTrip(values[i * width + j]));
        RunSettings single = settings;
        single.sweepColumn.reset();
        if (control.startOf) single.initialState = control.startOf(table, single);
        y0 = PrepareSingleRun(state, table, single);
    };
    // A run's own events: the settings' with the study's values of the varied event quantities.
    auto eventsOf = [&](std::size_t i) {
        EventList events = settings.events;
        for (std::size_t j = columnCount; j < width; ++j)
            SetEventQuantity(events, eventQuantities[j - columnCount], values[i * width + j]);
        return events;
    };
    if (!eventQuantities.empty()) calls.adjust = [&](std::size_t i, RunSettings& own) { own.events = eventsOf(i); };
    calls.summarised = [&](std::size_t i, ResultTable&& results, const RowSummary& summary) {
        StudyRun& run = runs[i];
        run.metrics = summary.metrics();
        if (const auto slip = summary.poleSlip()) run.poleSlipTime = *slip;
        if (control.keepResults) run.results = std::move(results);
        finished.fetch_add(1, std::memory_order_relaxed);
    };
    calls.keepsTables = control.keepResults;
    calls.failed = [&](std::size_t i, std::exception_ptr failure) {
        StudyRun& run = runs[i];
        run.failed = true;
        // Rethrowing gives access to the exception's type. An IntegrationFailure also brings its
        // time and row count; for other failures the defaults stay.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            run.message = e.what();
            if (const auto* integration = dynamic_cast<const IntegrationFailure*>(&e)) {
                run.failureTime = integration->failureTime();
                run.finishedRows = integration->finishedRowCount();
            }
        } catch (...) {
            run.message = "Unknown failure";
        }
        run.metrics = failedMetrics();
        // A failed run counts as finished too, so the number given to poll can reach runCount.
        finished.fetch_add(1, std::memory_order_relaxed);
    };
    auto runAll = [&](const std::atomic<bool>* stop) {
        RunMany(runCount, settings, calls, ManyRunsControl{control.threads, control.lanes, stop});
    };

    if (!control.poll) {
        runAll(nullptr);
        return runs;
    }
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    std::exception_ptr workerFailure;
    std::thread worker([&] {
        try {
            runAll(&cancelled);
        } catch (...) {
            // An exception leaving a thread's function would terminate the program, so it is kept
            // and rethrown after the join.
            workerFailure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        doneSignal.notify_all();
    });
    bool stopped = false;
    {
        std::unique_lock lock(mutex);
        while (!done) {
            doneSignal.wait_for(lock, control.pollInterval);
            // Once stopped, the loop just waits for the worker to end and does not call poll
            // again.
            if (done || stopped) continue;
            // poll runs unlocked, so that the worker can set done without waiting for it.
            lock.unlock();
            try {
                stopped = !control.poll(finished.load(std::memory_order_relaxed));
            } catch (...) {
                failure = std::current_exception();  // the worker has not failed: it is still running
                stopped = true;
            }
            if (stopped) cancelled.store(true);
            lock.lock();
        }
    }
    // The worker uses this function's locals, and destroying a joinable thread terminates the
    // program, so the join comes before the throws below.
    worker.join();
    if (failure) std::rethrow_exception(failure);
    if (workerFailure) std::rethrow_exception(workerFailure);
    // poll gets one last call with the final count, even when the runs ended within the first
    // interval, and false still cancels the study.
    if (stopped || !control.poll(finished.load())) throw StudyCancelled();
    return runs;
}

}  // namespace gentrans
