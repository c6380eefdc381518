// The worst-case sweep of the window without its window: nonlinear generator, data set 1, three
// runs of 20 s at 0.2 ms with column 37 at -25 %, 0 and +25 %. The runs go side by side, so on
// an idle machine with two cores or more the wall time is about that of the longest single
// run, not three of them (compare with NonlinearGeneratorRun x 3).
#include <benchmark/benchmark.h>

#include "model/Calculate.h"
#include "model/DataSets.h"

namespace gentrans {
namespace {

void NonlinearSweep(benchmark::State& bench) {
    RunObserver ignore;
    for (auto _ : bench) {
        SimulationState state;
        ParameterTable table;
        table.writeGeneratorHeaders();
        LoadDataSet(table, 1);
        RunSettings settings;
        settings.problemType = ProblemType::NonlinearGenerator;
        settings.stepsPerSecond = 5000;
        settings.duration = 20;
        settings.sweepColumn = 37;
        Calculate(state, table, settings, ignore);
        benchmark::DoNotOptimize(state.StoredResults.row(0));
    }
}
BENCHMARK(NonlinearSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gentrans
