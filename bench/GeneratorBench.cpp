// Whole generator runs as the window starts them: data set 1, 20 s at 0.2 ms (100 000 steps),
// six-stage scheme, result table included. "per_step" is the time of one step.
#include <benchmark/benchmark.h>

#include "core/RungeKuttaIntegrate.h"
#include "model/DataSets.h"
#include "model/GeneratorDerivative.h"
#include "model/PrepareModel.h"

namespace gentrans {
namespace {

constexpr int StepCount = 100000;
constexpr double Duration = 20.0;

template <class Derivative>
void runGenerator(benchmark::State& bench, ProblemType problemType) {
    SimulationState state;
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 0);
    PreparationOptions options;
    options.problemType = problemType;
    PrepareModel(state, table, options);
    const ModelConstantsRecord prepared = state.ModelConstants;

    Vector y0(ResultColumnCount, 0.0);
    y0[9] = prepared.omegaS;
    y0[11] = 1.5707963267948966;
    y0[12] = 1.5707963267948966;

    for (auto _ : bench) {
        state.ModelConstants = prepared;  // the run drops Us after 4 s
        ResultTable result = [&] {
            if constexpr (std::is_same_v<Derivative, LinearGeneratorDerivative>)
                return RungeKuttaIntegrate(true, OutputStartColumn,
                                           Derivative(state.ModelConstants, state.LD_1, state.LQ_1), y0, Duration,
                                           StepCount);
            else
                return RungeKuttaIntegrate(true, OutputStartColumn,
                                           Derivative(state.ModelConstants, state.ParameterValues), y0, Duration,
                                           StepCount);
        }();
        benchmark::DoNotOptimize(result.row(StepCount));
    }
    bench.counters["per_step"] =
        benchmark::Counter(StepCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LinearGeneratorRun(benchmark::State& bench) {
    runGenerator<LinearGeneratorDerivative>(bench, ProblemType::LinearGenerator);
}
void NonlinearGeneratorRun(benchmark::State& bench) {
    runGenerator<NonlinearGeneratorDerivative>(bench, ProblemType::NonlinearGenerator);
}

BENCHMARK(LinearGeneratorRun)->Unit(benchmark::kMillisecond);
BENCHMARK(NonlinearGeneratorRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gentrans
