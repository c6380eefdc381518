// Result chart with a full sweep in 19 series: plotting must stay linear, repainting cheap.
#ifdef GENTRANS_BENCH_CHART

#include "core/ResultTable.h"
#include "ui/chart/ResultChart.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

namespace {

void ensureApplication()
{
    if (QApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "gentrans_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

gentrans::ResultTable sweepStep(std::size_t rows, int step)
{
    gentrans::ResultTable table(rows, gentrans::ResultColumnCount);
    for (std::size_t r = 0; r < rows; ++r) {
        const double t = 0.0001 * static_cast<double>(r);
        table(r, 0) = t;
        for (std::size_t c = 1; c < gentrans::ResultColumnCount; ++c) {
            table(r, c) = (1.0 + 0.25 * step) * std::exp(-t) * std::sin(50.0 * t + static_cast<double>(c));
        }
    }
    return table;
}

void fillSweep(gentrans::ResultChart& chart, const gentrans::ResultTable (&steps)[3])
{
    for (const auto& step : steps) {
        for (int k = 1; k < gentrans::ResultColumnCount; ++k) {
            chart.PlotResultColumn(step, k, k);
        }
    }
}

// Three sweep steps of 100 001 rows into 19 series: 300 003 points per series.
void BM_ResultChartPlotSweep(benchmark::State& state)
{
    ensureApplication();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const gentrans::ResultTable steps[3] = {sweepStep(rows, -1), sweepStep(rows, 0), sweepStep(rows, 1)};
    gentrans::ResultChart chart;
    for (auto _ : state) {
        chart.ClearAllSeries();
        fillSweep(chart, steps);
    }
    state.SetItemsProcessed(state.iterations() * 3 * 19 * state.range(0));
}
BENCHMARK(BM_ResultChartPlotSweep)->Arg(10'001)->Arg(100'001)->Unit(benchmark::kMillisecond);

// One full repaint of that chart at its window size.
void BM_ResultChartRepaint(benchmark::State& state)
{
    ensureApplication();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const gentrans::ResultTable steps[3] = {sweepStep(rows, -1), sweepStep(rows, 0), sweepStep(rows, 1)};
    gentrans::ResultChart chart;
    chart.resize(913, 561);
    fillSweep(chart, steps);
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.toPixmap(913, 561));
    }
}
BENCHMARK(BM_ResultChartRepaint)->Arg(100'001)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
