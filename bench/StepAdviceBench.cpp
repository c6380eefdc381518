// The step advice against the run it advises on: a default 5 s run and one of the saturated
// machine (data set 2), each alone and its advice alone. The advice may cost 5 % of its run.
#include <benchmark/benchmark.h>

#include "analysis/StepAdvice.h"
#include "model/DataSets.h"
#include "model/Study.h"

namespace gentrans {
namespace {

ParameterTable tableOf(int dataSet) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, dataSet);
    return table;
}

RunSettings settingsOf(bool saturated) {
    RunSettings settings;
    settings.problemType = saturated ? ProblemType::NonlinearGenerator : ProblemType::LinearGenerator;
    return settings;
}

// Arguments: data set, saturated (1) or linear (0).
void runAlone(benchmark::State& bench) {
    const ParameterTable base = tableOf(static_cast<int>(bench.range(0)));
    const RunSettings settings = settingsOf(bench.range(1) != 0);
    for (auto _ : bench) {
        ParameterTable table = base;
        benchmark::DoNotOptimize(RunOnce(table, settings));
    }
}
BENCHMARK(runAlone)->ArgNames({"dataset", "saturated"})->Args({1, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

void adviceAlone(benchmark::State& bench) {
    const ParameterTable table = tableOf(static_cast<int>(bench.range(0)));
    const RunSettings settings = settingsOf(bench.range(1) != 0);
    for (auto _ : bench) benchmark::DoNotOptimize(AdviseStep(table, settings));
}
BENCHMARK(adviceAlone)->ArgNames({"dataset", "saturated"})->Args({1, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gentrans
