// A study of default runs (data set 1, linear generator, 5 s at 1 ms) through the study engine,
// on one thread and on every core; the ratio of the two wall times is the parallel speed-up.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/DataSets.h"
#include "model/Study.h"

namespace gentrans {
namespace {

void studyOfDefaultRuns(benchmark::State& bench) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    const std::size_t runs = static_cast<std::size_t>(bench.range(0));
    const std::vector<int> columns = {37};
    const std::vector<double> values(runs, 0.06);
    StudyControl control;
    control.threads = static_cast<unsigned>(bench.range(1));
    for (auto _ : bench) benchmark::DoNotOptimize(RunStudy(table, RunSettings{}, columns, values, control));
    bench.counters["per_run"] = benchmark::Counter(
        static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// threads 0: one per core.
BENCHMARK(studyOfDefaultRuns)
    ->ArgNames({"runs", "threads"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace gentrans
