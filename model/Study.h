#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/Calculate.h"
#include "model/ParameterTable.h"
#include "model/RowSummary.h"
#include "model/Scenario.h"

namespace gentrans {

// "peak_time", "peak_Id", ..., "final_time", ..., "final_IU", "delta_swing", "delta_swing_time".
const std::array<std::string, StudyMetricCount>& StudyMetricNames();
// The run metrics (model/RowSummary.h) of a table; NaN throughout for an empty one or one that is
// not a generator's.
RunMetrics MetricsOf(const ResultTable& results);

struct StudyRun {
    bool failed = false;
    std::string message;  // the run's error message when it failed
    // When a run failed in its integration: the time of the faulting step and the rows before
    // it (NaN and 0 when it failed before, in its preparation).
    double failureTime = std::numeric_limits<double>::quiet_NaN();
    std::size_t finishedRows = 0;
    RunMetrics metrics;  // NaN when the run failed
    // The first pole slip after the first event (model/PoleSlip.h); NaN for none or a failed run.
    double poleSlipTime = std::numeric_limits<double>::quiet_NaN();
    ResultTable results;  // only when the study keeps the tables
};

struct StudyControl {
    bool keepResults = false;  // otherwise each table is dropped once its metrics are taken
    unsigned threads = 0;      // 0: one per core
    unsigned lanes = 0;        // runs side by side per core (1, 2 or 4; 0: the widest), see LaneWidth
    // Called on the calling thread every `pollInterval` while the runs go on, with the number of
    // runs finished; returning false cancels the study. The runs themselves go on other threads.
    std::function<bool(std::size_t finished)> poll;
    std::chrono::milliseconds pollInterval{100};
    // When set, the row each run starts from, found from that run's own table (its operating
    // point for a steady start); a throw fails that run with the message.
    std::function<Vector(const ParameterTable& table, const RunSettings& run)> startOf;
};

// A study cancelled through StudyControl::poll; runs that had not started were not made.
class StudyCancelled : public Error {
public:
    StudyCancelled() : Error("The study was cancelled") {}
};

// Runs `runCount` = values.size() / width variants of `base` on all cores and lanes, width =
// columns.size() + eventQuantities.size(): run i writes values[i * width + j] into the value cell
// of columns[j] (the shortest text that reads back as the same number) and the following values
// into the event quantities of its copy of the settings' events (a list they put out of order
// fails the run), prepares and integrates a single run exactly as the Calculate command does
// (the sweep fields of the settings are not read), and keeps its metrics. A failing run is
// recorded with its message and never stops the others. Results come back in run order whatever
// order the runs finished in.
// Throws Error("Parameter <n> cannot be varied for this problem type") for a column the problem
// type does not read, Error("Parameter <n> is varied twice") for a column listed twice,
// StudyCancelled.
std::vector<StudyRun> RunStudy(const ParameterTable& base, const RunSettings& settings, std::span<const int> columns,
                               std::span<const double> values, const StudyControl& control = {},
                               std::span<const EventQuantity> eventQuantities = {});

}  // namespace gentrans
