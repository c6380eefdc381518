#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/Calculate.h"
#include "model/ParameterTable.h"

namespace gentrans {

// What every run of a study shares: the run settings of a single run (the sweep fields are not
// read).
struct StudySettings {
    RunSettings run;
    // When set, the row each run of a study starts from, found from that run's own table (for
    // example its operating point); a throw fails that run with the message.
    std::function<Vector(const ParameterTable& table, const RunSettings& run)> startOf;
};

// Per run: the peak (the value of largest magnitude, sign kept) of every result column, its final
// value, the largest swing of the rotor angle from its start |delta(t) - delta(0)| and the time
// at which that swing is first reached.
inline constexpr std::size_t StudyMetricCount = 2 * ResultColumnCount + 2;
using RunMetrics = std::array<double, StudyMetricCount>;
// "peak_time", "peak_Id", ..., "final_time", ..., "final_IU", "delta_swing", "delta_swing_time".
const std::array<std::string, StudyMetricCount>& StudyMetricNames();
RunMetrics MetricsOf(const ResultTable& results);

struct StudyRun {
    bool failed = false;
    std::string message;  // the run's error message when it failed
    RunMetrics metrics;   // NaN when the run failed
    ResultTable results;  // only when the study keeps the tables
};

struct StudyControl {
    bool keepResults = false;  // otherwise each table is dropped once its metrics are taken
    unsigned threads = 0;      // 0: one per core
    // Called on the calling thread every `pollInterval` while the runs go on, with the number of
    // runs finished; returning false cancels the study. The runs themselves go on other threads.
    std::function<bool(std::size_t finished)> poll;
    std::chrono::milliseconds pollInterval{100};
};

// A study cancelled through StudyControl::poll; runs that had not started were not made.
class StudyCancelled : public Error {
public:
    StudyCancelled() : Error("The study was cancelled") {}
};

// Runs `runCount` = values.size() / columns.size() variants of `base` on all cores: run i writes
// values[i * columns.size() + j] into the value cell of columns[j] (the shortest text that reads
// back as the same number), prepares and integrates a single run exactly as the Calculate command
// does, and keeps its metrics. A failing run is recorded with its message and never stops the
// others. Results come back in run order whatever order the runs finished in.
// Throws Error("Parameter <n> cannot be varied for this problem type") for a column the problem
// type does not read, StudyCancelled.
std::vector<StudyRun> RunStudy(const ParameterTable& base, const StudySettings& settings, std::span<const int> columns,
                               std::span<const double> values, const StudyControl& control = {});

// One run of `table` as the Calculate command makes it: the table the run leaves behind stays
// in `table`. Throws the run's failure.
ResultTable RunOnce(ParameterTable& table, const StudySettings& settings);

}  // namespace gentrans
