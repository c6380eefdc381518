// The critical clearing time of a bolted fault at 2 s on the saturated generator of data set 2 at
// 0.2 ms, to 1 ms over durations 0 to 1 s with a 5 s horizon: the trial runs of each round side
// by side on all cores, as `gentrans-cli --problem nonlinear --dataset 2 --dt 0.2 --cct 2` makes it.
#include <benchmark/benchmark.h>

#include "model/CriticalClearingTime.h"
#include "model/DataSets.h"

namespace gentrans {
namespace {

void BM_CriticalClearingTimeSaturated(benchmark::State& bench) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 2);
    RunSettings settings;
    settings.problemType = ProblemType::NonlinearGenerator;
    settings.stepsPerSecond = 5000;
    ClearingTimeSearch search;
    search.faultStart = 2.0;
    int runs = 0;
    for (auto _ : bench) {
        const ClearingTimeResult result = CriticalClearingTime(table, settings, search);
        benchmark::DoNotOptimize(result.stableDuration);
        runs = result.runs;
    }
    bench.counters["trial_runs"] = runs;
}
BENCHMARK(BM_CriticalClearingTimeSaturated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace gentrans
