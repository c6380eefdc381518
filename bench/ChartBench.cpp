// Result chart with a full sweep in 19 series: plotting must stay linear, repainting cheap.
#include "charts/ChartInteraction.h"
#include "charts/PointReadout.h"
#include "charts/ResultChart.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/BenchApplication.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

gentrans::ResultTable sweepStep(std::size_t rows, int step) {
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

// As the window does after each run: one column-ordered copy of the run, every curve drawn from it.
void fillSweep(gentrans::ResultChart& chart, const gentrans::ResultTable (&steps)[3]) {
    for (const auto& step : steps) {
        const auto run = std::make_shared<const gentrans::RunColumns>(step);
        for (int k = 1; k < gentrans::ResultColumnCount; ++k) {
            chart.PlotResultColumn(run, k, k);
        }
    }
}

// Three sweep steps of 100 001 rows into 19 series: 300 003 points per series, the copies of
// the runs included.
void BM_ResultChartPlotSweep(benchmark::State& state) {
    EnsureBenchApplication();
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

// One full repaint of that chart at its window size; with the second argument 1 the curves are
// drawn without antialiasing, as while a pan is in progress.
void BM_ResultChartRepaint(benchmark::State& state) {
    EnsureBenchApplication();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const gentrans::ResultTable steps[3] = {sweepStep(rows, -1), sweepStep(rows, 0), sweepStep(rows, 1)};
    gentrans::ResultChart chart;
    chart.resize(913, 561);
    fillSweep(chart, steps);
    if (state.range(1) != 0) {
        chart.setNotAntialiasedElements(QCP::aePlottables);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(chart.toPixmap(913, 561));
    }
}
BENCHMARK(BM_ResultChartRepaint)->Args({100'001, 0})->Args({100'001, 1})->Unit(benchmark::kMillisecond);

// The readout at rest over that chart: 64 positions, half on curve points (a hit), half on a
// grid across the plot (mostly nothing near). Time per position.
void BM_PointReadoutNearest(benchmark::State& state) {
    EnsureBenchApplication();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const gentrans::ResultTable steps[3] = {sweepStep(rows, -1), sweepStep(rows, 0), sweepStep(rows, 1)};
    gentrans::ResultChart chart;
    chart.resize(913, 561);
    chart.show();
    fillSweep(chart, steps);
    chart.replot();
    const gentrans::PointReadout& readout = chart.findChild<gentrans::ChartInteraction*>()->readout();

    std::vector<QPointF> positions;
    for (int i = 0; i < 32; ++i) {
        const std::size_t r = (rows - 1) * static_cast<std::size_t>(i) / 31;
        const std::size_t k = 1 + static_cast<std::size_t>(i) % 19;
        positions.emplace_back(chart.xAxis->coordToPixel(steps[1](r, 0)), chart.yAxis->coordToPixel(steps[1](r, k)));
    }
    const QRect plot = chart.axisRect()->rect();
    for (int i = 0; i < 32; ++i) {
        positions.emplace_back(plot.left() + plot.width() * (i % 8 + 0.5) / 8,
                               plot.top() + plot.height() * (i / 8 + 0.5) / 4);
    }
    for (auto _ : state) {
        for (const QPointF& at : positions) {
            benchmark::DoNotOptimize(readout.textAt(at));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(positions.size()));
}
BENCHMARK(BM_PointReadoutNearest)->Arg(100'001)->Unit(benchmark::kMicrosecond);

}  // namespace
