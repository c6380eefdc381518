// Studies with runs side by side in vector registers against one run at a time, measured in one
// program run: 1000 runs of 2 s at 0.2 ms, metrics only, the inertia J varied from run to run.
// Arguments: model (1 linear, 2 saturated), lanes (1 one run at a time, 2 SSE2, 4 AVX), threads,
// runs. per_run is the wall time of one run; cpu_per_wall how many cores the study kept busy.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "model/DataSets.h"
#include "model/Study.h"

namespace gentrans {
namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void studyInLanes(benchmark::State& bench) {
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    RunSettings settings;
    settings.problemType = bench.range(0) == 2 ? ProblemType::NonlinearGenerator : ProblemType::LinearGenerator;
    settings.stepsPerSecond = 5000;
    settings.duration = 2.0;
    const std::size_t runs = static_cast<std::size_t>(bench.range(3));
    const std::vector<int> columns = {20};
    std::vector<double> values(runs);
    for (std::size_t i = 0; i < runs; ++i)
        values[i] = 5000.0 + 2000.0 * static_cast<double>(i) / static_cast<double>(runs);
    StudyControl control;
    control.lanes = static_cast<unsigned>(bench.range(1));
    control.threads = static_cast<unsigned>(bench.range(2));
    double cpu = 0;
    double wall = 0;
    for (auto _ : bench) {
        const double cpuStart = processSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RunStudy(table, settings, columns, values, control));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += processSeconds() - cpuStart;
    }
    bench.counters["per_run"] = benchmark::Counter(
        static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    bench.counters["runs_per_s"] =
        benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["cpu_per_wall"] = cpu / wall;
}

BENCHMARK(studyInLanes)
    ->ArgNames({"model", "lanes", "threads", "runs"})
    ->Args({1, 1, 1, 1000})
    ->Args({1, 2, 1, 1000})
    ->Args({1, 4, 1, 1000})
    ->Args({1, 1, 2, 1000})
    ->Args({1, 2, 2, 1000})
    ->Args({1, 4, 2, 1000})
    ->Args({2, 1, 1, 1000})
    ->Args({2, 2, 1, 1000})
    ->Args({2, 4, 1, 1000})
    ->Args({2, 1, 2, 1000})
    ->Args({2, 2, 2, 1000})
    ->Args({2, 4, 2, 1000})
    ->Args({2, 1, 2, 60})
    ->Args({2, 4, 2, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace gentrans
