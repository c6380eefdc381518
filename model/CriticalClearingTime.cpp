#include "model/CriticalClearingTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <numbers>
#include <utility>
#include <vector>

#include "core/Error.h"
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
    // The two ends alone would be the whole answer, and a bracket of the whole range no answer.
    if (!(s.accuracy < s.longest - s.shortest))
        throw Error("The accuracy of the clearing time (" + shortest(s.accuracy) +
                    " s) must be smaller than the range of fault durations (" + shortest(s.shortest) + ":" +
                    shortest(s.longest) + " s)");
    if (!finite(s.horizon) || !(s.horizon > 0)) throw Error("The horizon after clearing must be positive");
    if (s.faultStart + s.longest + s.horizon > 1000) throw Error("The trial runs would last longer than 1000 s");
}

enum class Verdict : char { InStep, Slips, Fails };

// Decimals of the accuracy: the fewest d with 10^-d not above it (a hair of tolerance for 0.001
// not being exactly a thousandth).
int decimalsOf(double accuracy) {
    int decimals = 0;
    for (double unit = 1; decimals < 16 && unit > accuracy * (1 + 1e-9); unit /= 10) ++decimals;
    return decimals;
}

// Whole units of the last decimal as a decimal text, in no locale.
std::string decimalText(double units, int decimals) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, units, std::chars_format::fixed, 0);
    std::string text(digits, written.ptr);
    if (decimals == 0) return text;
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    if (text.size() <= static_cast<std::size_t>(decimals))
        text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');
    text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    return negative ? "-" + text : text;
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

    // Every trial made so far, for the durations that keep in step again above the first slip.
    std::vector<std::pair<double, Verdict>> trials;
    std::vector<std::pair<double, std::string>> failures;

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
        std::vector<Verdict> verdicts(count, Verdict::Fails);
        std::vector<double> before(count);  // delta at the last row not after the fault's start
        std::vector<char> slipped(count, 0);
        std::vector<std::string> messages(count);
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
        calls.done = [&](std::size_t k, ResultTable&&) { verdicts[k] = slipped[k] ? Verdict::Slips : Verdict::InStep; };
        calls.failed = [&](std::size_t k, std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const Error& e) {
                verdicts[k] = Verdict::Fails;  // diverged: certainly out of step
                messages[k] = e.message();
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
        for (std::size_t k = 0; k < count; ++k) {
            trials.emplace_back(durations[k], verdicts[k]);
            if (verdicts[k] == Verdict::Fails) failures.emplace_back(durations[k], std::move(messages[k]));
        }
        return verdicts;
    };
    auto conclude = [&](ClearingTimeOutcome outcome) {
        result.outcome = outcome;
        result.failedRuns = static_cast<int>(failures.size());
        if (!failures.empty())
            result.failure = std::min_element(failures.begin(), failures.end(), [](const auto& a, const auto& b) {
                                 return a.first < b.first;
                             })->second;
        if (outcome == ClearingTimeOutcome::AboveRange) return result;
        for (const auto& [duration, verdict] : trials) {
            if (duration == result.unstableDuration) result.unstableFailed = verdict == Verdict::Fails;
            if (verdict == Verdict::InStep && duration > result.unstableDuration &&
                (!result.stableAgainDuration || duration < *result.stableAgainDuration))
                result.stableAgainDuration = duration;
        }
        return result;
    };

    const std::vector<Verdict> ends = inStep({search.shortest, search.longest});
    if (ends[0] != Verdict::InStep) {
        result.unstableDuration = search.shortest;
        return conclude(ClearingTimeOutcome::BelowRange);
    }
    // The scan of the whole range comes first even where the longest duration keeps in step: a
    // band of slipping durations inside it is the first instability.
    double stableAt = search.shortest;
    double unstableAt = search.longest;
    bool slipSeen = ends[1] != Verdict::InStep;
    bool scanned = false;
    while (!scanned || unstableAt - stableAt > search.accuracy) {
        std::vector<double> durations;
        const double width = unstableAt - stableAt;
        constexpr int k = ClearingTimeTrialsPerRound;
        for (int j = 1; j <= k; ++j) {
            const double d = stableAt + width * static_cast<double>(j) / static_cast<double>(k + 1);
            if (d > stableAt && d < unstableAt && (durations.empty() || d > durations.back())) durations.push_back(d);
        }
        if (durations.empty()) break;  // the bracket is as narrow as doubles allow
        const std::vector<Verdict> verdicts = inStep(durations);
        scanned = true;
        // The bracket around the shortest trial out of step: whatever happens above it, the
        // machine slips there and keeps in step just below.
        std::size_t j = 0;
        while (j < durations.size() && verdicts[j] == Verdict::InStep) ++j;
        if (j > 0) stableAt = durations[j - 1];
        if (j < durations.size()) {
            unstableAt = durations[j];
            slipSeen = true;
        }
        if (!slipSeen) {
            result.stableDuration = search.longest;
            return conclude(ClearingTimeOutcome::AboveRange);
        }
    }
    if (!slipSeen) {  // a range too narrow for a trial inside it
        result.stableDuration = search.longest;
        return conclude(ClearingTimeOutcome::AboveRange);
    }
    result.stableDuration = stableAt;
    result.unstableDuration = unstableAt;
    return conclude(ClearingTimeOutcome::Found);
}

std::string SecondsToAccuracy(double seconds, double accuracy, RoundTowards towards) {
    const int decimals = decimalsOf(accuracy);
    const double scale = std::pow(10.0, decimals);
    // Units of the last decimal are whole numbers a double holds exactly up to 2^53.
    if (!std::isfinite(seconds) || decimals >= 16 || !(std::fabs(seconds) * scale < 0x1p52)) return shortest(seconds);
    const bool down = towards == RoundTowards::Down;
    double units = down ? std::floor(seconds * scale) : std::ceil(seconds * scale);
    std::string text = decimalText(units, decimals);
    // The product above may round across a unit: step back where the text crosses the value.
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (down ? back > seconds : back < seconds) text = decimalText(down ? units - 1 : units + 1, decimals);
    return text;
}

std::string ClearingTimeText(const ClearingTimeResult& result, const ClearingTimeSearch& search) {
    auto down = [&](double x) { return SecondsToAccuracy(x, search.accuracy, RoundTowards::Down); };
    auto up = [&](double x) { return SecondsToAccuracy(x, search.accuracy, RoundTowards::Up); };
    const std::string again =
        result.stableAgainDuration ? "; stable again at " + up(*result.stableAgainDuration) + " s" : "";
    switch (result.outcome) {
        case ClearingTimeOutcome::Found:
            return "critical clearing time: " + down(result.stableDuration) + " s (stable at " +
                   down(result.stableDuration) + " s, unstable at " + up(result.unstableDuration) + " s" +
                   (result.unstableFailed ? ", where the run fails" : "") + again + ")";
        case ClearingTimeOutcome::BelowRange:
            if (result.failedRuns == result.runs)
                return "critical clearing time: below " + shortest(search.shortest) +
                       " s (every trial run fails, counted as out of step: " + result.failure + ")";
            if (result.unstableFailed)
                return "critical clearing time: below " + shortest(search.shortest) + " s (the run with a fault of " +
                       shortest(result.unstableDuration) + " s fails, counted as out of step: " + result.failure +
                       again + ")";
            return "critical clearing time: below " + shortest(search.shortest) + " s (the machine slips already at " +
                   shortest(result.unstableDuration) + " s" + again + ")";
        case ClearingTimeOutcome::AboveRange:
            return "critical clearing time: above " + shortest(search.longest) + " s (the machine keeps in step at " +
                   shortest(result.stableDuration) + " s)";
    }
    return {};
}

std::string ClearingTimeRunsText(const ClearingTimeResult& result) {
    std::string text = "trial runs: " + std::to_string(result.runs) + " in " + std::to_string(result.rounds) +
                       " rounds, each " + shortest(result.runDuration) + " s";
    if (result.failedRuns > 0) text += "; " + std::to_string(result.failedRuns) + " failed, counted as out of step";
    return text;
}

}  // namespace gentrans
