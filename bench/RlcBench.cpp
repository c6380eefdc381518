/*
 * Times 100 000 steps of the RLC integration with the four-stage and the six-stage scheme, picked
 * by the benchmark argument, so that the two costs per step can be compared.
 */
#include <benchmark/benchmark.h>

#include "core/RungeKuttaIntegrate.h"
#include "model/RlcDerivative.h"

namespace gentrans {
namespace {

// Nanoseconds per step: a 100 000-step run of the RLC circuit, result table included.
void BM_RlcRun(benchmark::State& state) {
    const bool sixStage = state.range(0) != 0;
    const Vector parameters = {10, 1, 0.1, 0.001, 0, 0};
    const Vector y0(ResultColumnCount, 0.0);
    constexpr int steps = 100000;
    for (auto _ : state) {
        ResultTable table =
            RungeKuttaIntegrate(sixStage, OutputStartColumn, RlcDerivative(parameters), y0, 20.0, steps);
        benchmark::DoNotOptimize(table(steps, 1));
    }
    // Inverting the rate turns steps per second into time per step: 10 iterations in 0.1 s are 1
    // 000 000 steps, so 1e-7 s each.
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(sixStage ? "six-stage" : "four-stage");
}
BENCHMARK(BM_RlcRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gentrans
