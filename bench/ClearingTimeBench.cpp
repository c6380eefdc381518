// The critical clearing time of a bolted fault at 2 s on the saturated generator of data set 2 at
// 0.2 ms, to 1 ms over durations 0 to 1 s with a 5 s horizon, as
// `gentrans-cli --problem nonlinear --dataset 2 --dt 0.2 --cct 2 --threads T --lanes L` makes it:
// 16 trial runs a round whatever the spread, one at a time (lanes 1) or side by side in each
// core's vector registers (0: the widest), on one thread or on all cores (0).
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
    search.threads = static_cast<unsigned>(bench.range(0));
    search.lanes = static_cast<unsigned>(bench.range(1));
    ClearingTimeResult result;
    for (auto _ : bench) {
        result = CriticalClearingTime(table, settings, search);
        // The whole result: kept in a register as a lone double, the clearing time came out
        // as garbage under GCC 12.
        benchmark::DoNotOptimize(result);
    }
    bench.counters["trial_runs"] = result.runs;
    bench.counters["rounds"] = result.rounds;
    bench.counters["cct_ms"] = result.stableDuration * 1e3;
}
BENCHMARK(BM_CriticalClearingTimeSaturated)
    ->ArgNames({"threads", "lanes"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace gentrans
