// Whole generator runs as the window starts them: data set 1, 20 s at 0.2 ms (100 000 steps),
// six-stage scheme, result table included. "per_step" is the time of one step.
//
// The "AfterQt" runs repeat them once a QApplication and the main window exist in the process:
// Qt's start-up leaves the upper halves of the AVX registers dirty, which made every step pay an
// AVX-SSE transition penalty. They must cost what the plain runs cost. They are registered after
// the plain runs, so `--benchmark_filter=GeneratorRun` measures the plain ones before Qt starts.
#include <benchmark/benchmark.h>

#include "core/RungeKuttaIntegrate.h"
#include "model/DataSets.h"
#include "model/GeneratorDerivative.h"
#include "model/PrepareModel.h"

#ifdef GENTRANS_BENCH_WINDOW
#include <QApplication>

#include "bench/BenchApplication.h"
#include "ui/TForm1.h"
#endif

namespace gentrans {
namespace {

constexpr int StepCount = 100000;
constexpr double Duration = 20.0;

template <class Derivative>
void runGenerator(benchmark::State& bench, ProblemType problemType) {
    SimulationState state;
    ParameterTable table;
    table.writeGeneratorHeaders();
    LoadDataSet(table, 1);
    PreparationOptions options;
    options.problemType = problemType;
    PrepareModel(state, table, options);
    const ModelConstantsRecord prepared = state.ModelConstants;

    Vector y0(ResultColumnCount, 0.0);
    y0[9] = prepared.omegaS;
    y0[11] = HalfPi;
    y0[12] = HalfPi;

    for (auto _ : bench) {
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

#ifdef GENTRANS_BENCH_WINDOW

// The application and the shown main window, as in the running program.
void startQt() {
    EnsureBenchApplication();
    static SimulationState simulation;
    static ParameterTable table;
    static TForm1 window(simulation, table);
    window.show();
    QApplication::processEvents();
}

void LinearGeneratorRunAfterQt(benchmark::State& bench) {
    startQt();
    runGenerator<LinearGeneratorDerivative>(bench, ProblemType::LinearGenerator);
}
void NonlinearGeneratorRunAfterQt(benchmark::State& bench) {
    startQt();
    runGenerator<NonlinearGeneratorDerivative>(bench, ProblemType::NonlinearGenerator);
}

BENCHMARK(LinearGeneratorRunAfterQt)->Unit(benchmark::kMillisecond);
BENCHMARK(NonlinearGeneratorRunAfterQt)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace gentrans
