// The library's cosine and sine, called as each evaluation of the generator calls them: the
// cosine of the control angle, then the sine and cosine of the rotor angle (one sincos call),
// one argument at a time. Runs in lanes must make exactly these calls, lane by lane, so their
// time per call is a floor under every run's time however wide the lanes: per_run is that floor
// for a run of 10 000 six-stage steps (60 000 evaluations). Each call saves and restores the
// rounding mode, and reading the control register waits until earlier floating-point work has
// finished, so calls on independent arguments hardly overlap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace gentrans {
namespace {

constexpr double EvaluationsPerRun = 60000.0;

std::vector<double> angles(double from, double to) {
    std::vector<double> values(4096);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = from + (to - from) * static_cast<double>(i) / static_cast<double>(values.size());
    return values;
}

void libraryCallsOfOneEvaluation(benchmark::State& bench) {
    const std::vector<double> beta = angles(0.001, 1.5);
    const std::vector<double> delta = angles(-1.0, 2.0);
    std::size_t i = 0;
    double sum = 0;
    for (auto _ : bench) {
        const double c = std::cos(beta[i]);
        const double s = std::sin(delta[i]);
        const double d = std::cos(delta[i]);
        sum += (c + s) + d;
        i = (i + 1) % beta.size();
    }
    benchmark::DoNotOptimize(sum);
    bench.counters["per_run"] = benchmark::Counter(static_cast<double>(bench.iterations()) / EvaluationsPerRun,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(libraryCallsOfOneEvaluation);

}  // namespace
}  // namespace gentrans
