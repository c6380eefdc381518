#include "model/CriticalClearingTime.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/ParallelFor.h"
#include "model/Calculate.h"
#include "model/CsvText.h"
#include "model/DataSets.h"
#include "model/ManyRuns.h"
#include "model/PrepareModel.h"
#include "model/RunVocabulary.h"

namespace gentrans {
namespace {

constexpr std::size_t Time = 0, Delta = 10;  // result columns

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

Event voltageEvent(double time, double factor) {
    Event event;
    event.time = time;
    event.kind = EventKind::Voltage;
    event.value = factor;
    event.text = shortest(time) + ":us=" + shortest(factor);
    return event;
}

void checkSearch(const ClearingTimeSearch& s) {
    auto finite = [](double x) { return std::isfinite(x); };
    if (!finite(s.faultStart) || s.faultStart < 0) throw Error("The fault's start must be a time of at least 0 s");
    if (!finite(s.residual) || s.residual < 0) throw Error("The fault's residual voltage must not be negative");
    if (!finite(s.shortest) || !finite(s.longest) || s.shortest < 0 || !(s.shortest < s.longest))
        throw Error("The range of fault durations needs 0 <= MIN < MAX, not " + shortest(s.shortest) + ":" +
                    shortest(s.longest));
    if (!finite(s.accuracy) || !(s.accuracy > 0)) throw Error("The accuracy of the clearing time must be positive");
    if (!finite(s.horizon) || !(s.horizon > 0)) throw Error("The horizon after clearing must be positive");
    if (s.faultStart + s.longest + s.horizon > 1000) throw Error("The trial runs would last longer than 1000 s");
}

}  // namespace

EventList FaultEvents(double faultStart, double residual, double duration) {
    return {voltageEvent(faultStart, residual), voltageEvent(faultStart + duration, 1.0)};
}

ClearingTimeResult CriticalClearingTime(const ParameterTable& table, const RunSettings& settings,
                                        const ClearingTimeSearch& search) {
    checkSearch(search);
    if (settings.problemType == ProblemType::RlcCircuit)
        throw Error("The critical clearing time needs a generator model, not the RLC circuit");
    if (settings.operatingMode == OperatingMode::Separate)
        throw Error("The critical clearing time needs work in the power system, not separate work");
    CheckGeneratorTable(table);

    ClearingTimeResult result;
    result.runDuration = search.faultStart + search.longest + search.horizon;
    RunSettings trial = settings;
    trial.sweepColumn.reset();
    trial.duration = result.runDuration;
    // Prepared once, as Calculate prepares each run: a table that cannot be prepared fails here,
    // not as a slipping run.
    PreparedModel prepared;
    ParameterTable copy = table;
    if (settings.dataSet) LoadDataSet(copy, *settings.dataSet);
    PrepareModel(prepared, copy, settings.preparation());
    if (settings.initialState && settings.initialState->size() != static_cast<std::size_t>(ResultColumnCount))
        throw Error("The initial state has " + std::to_string(settings.initialState->size()) + " entries, not " +
                    std::to_string(ResultColumnCount));
    const Vector y0 = settings.initialState ? *settings.initialState : InitialState(prepared, settings.problemType);

    // Whether the machine keeps in step after each duration, the runs side by side on the
    // threads and in the lanes of each. A trial ends at its first pole slip, judged on its rows
    // as FirstPoleSlip judges a whole table, so a slipping trial need not run to its end.
    ManyRunsControl control;
    control.threads = search.threads;
    control.lanes = search.lanes;
    control.cancelled = search.cancelled;
    auto throwIfCancelled = [&] {
        ThrowIfCancelled(search.cancelled, "The critical clearing time search was cancelled");
    };
    auto inStep = [&](const std::vector<double>& durations) {
        const std::size_t count = durations.size();
        std::vector<char> stable(count, 0);
        std::vector<double> before(count);  // delta at the last row not after the fault's start
        std::vector<char> slipped(count, 0);
        std::vector<std::exception_ptr> errors(count);
        ManyRunsCalls calls;
        calls.prepare = [&](std::size_t k, SimulationState& state, Vector& start) {
            static_cast<PreparedModel&>(state) = prepared;
            start = y0;
            before[k] = y0[Delta];
        };
        calls.adjust = [&](std::size_t k, RunSettings& own) {
            own.events = FaultEvents(search.faultStart, search.residual, durations[k]);
        };
        auto slips = [&](std::size_t k, const double* row) {
            if (!(row[Time] > search.faultStart)) {
                before[k] = row[Delta];
                return false;
            }
            slipped[k] = slipped[k] || std::fabs(row[Delta] - before[k]) > std::numbers::pi;
            return static_cast<bool>(slipped[k]);
        };
        // A round of long trials must not outlast a cancel; a search without a flag asks nothing.
        if (search.cancelled)
            calls.stopAfter = [&](std::size_t k, const double* row) {
                return slips(k, row) || search.cancelled->load(std::memory_order_relaxed);
            };
        else
            calls.stopAfter = slips;
        calls.done = [&](std::size_t k, ResultTable&&) { stable[k] = !slipped[k]; };
        calls.failed = [&](std::size_t k, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Error&) {
                stable[k] = 0;  // diverged: certainly out of step
            } catch (...) {
                errors[k] = failure;
            }
        };
        throwIfCancelled();
        RunMany(count, trial, calls, control);
        // The verdicts of a cancelled round are not to be trusted: trials were cut short.
        throwIfCancelled();
        for (const std::exception_ptr& error : errors)
            if (error) std::rethrow_exception(error);
        result.runs += static_cast<int>(count);
        ++result.rounds;
        return stable;
    };

    const std::vector<char> ends = inStep({search.shortest, search.longest});
    if (!ends[0]) {
        result.outcome = ClearingTimeOutcome::BelowRange;
        result.unstableDuration = search.shortest;
        return result;
    }
    if (ends[1]) {
        result.outcome = ClearingTimeOutcome::AboveRange;
        result.stableDuration = search.longest;
        return result;
    }
    double stableAt = search.shortest;
    double unstableAt = search.longest;
    const std::size_t k = ParallelThreadCount(std::size_t{1} << 20, search.threads) * LaneWidth(search.lanes);
    while (unstableAt - stableAt > search.accuracy) {
        std::vector<double> durations;
        const double width = unstableAt - stableAt;
        for (std::size_t j = 1; j <= k; ++j) {
            const double d = stableAt + width * static_cast<double>(j) / static_cast<double>(k + 1);
            if (d > stableAt && d < unstableAt && (durations.empty() || d > durations.back())) durations.push_back(d);
        }
        if (durations.empty()) break;  // the bracket is as narrow as doubles allow
        const std::vector<char> stable = inStep(durations);
        // The bracket around the shortest slipping trial: whatever happens above it, the
        // machine slips there and keeps in step just below.
        std::size_t j = 0;
        while (j < durations.size() && stable[j]) ++j;
        if (j > 0) stableAt = durations[j - 1];
        if (j < durations.size()) unstableAt = durations[j];
    }
    result.outcome = ClearingTimeOutcome::Found;
    result.stableDuration = stableAt;
    result.unstableDuration = unstableAt;
    return result;
}

std::string ClearingTimeText(const ClearingTimeResult& result, const ClearingTimeSearch& search) {
    switch (result.outcome) {
        case ClearingTimeOutcome::Found:
            return "critical clearing time: " + shortest(result.stableDuration) + " s (stable at " +
                   shortest(result.stableDuration) + " s, unstable at " + shortest(result.unstableDuration) + " s)";
        case ClearingTimeOutcome::BelowRange:
            return "critical clearing time: below " + shortest(search.shortest) + " s (the machine slips already at " +
                   shortest(result.unstableDuration) + " s)";
        case ClearingTimeOutcome::AboveRange:
            return "critical clearing time: above " + shortest(search.longest) + " s (the machine keeps in step at " +
                   shortest(result.stableDuration) + " s)";
    }
    return {};
}

}  // namespace gentrans
