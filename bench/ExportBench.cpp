// "save chart" of a result chart holding a full sweep in 19 series: the metafile must be written
// in well under 2 s and stay small, the line thinning coming from the chart's adaptive sampling.
#include "charts/ChartPicture.h"
#include "charts/ResultChart.h"
#include "core/ResultTable.h"
#include "model/Calculate.h"
#include "model/DataSets.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <QFileInfo>
#include <QTemporaryDir>
#include "bench/BenchApplication.h"

#include <optional>
#include <vector>

namespace {

// The worst case the window can produce: a sweep of three 20 s runs at 0.2 ms (100 001 rows
// each) of the linear generator with data set 1, computed once for all iterations.
const std::vector<gentrans::ResultTable>& sweepRuns() {
    static const std::vector<gentrans::ResultTable> runs = [] {
        struct Keep : gentrans::RunObserver {
            std::vector<gentrans::ResultTable> runs;
            void runFinished(const gentrans::ResultTable& results, std::optional<double>) override {
                runs.push_back(results);
            }
        } keep;
        gentrans::SimulationState state;
        gentrans::ParameterTable table;
        table.writeGeneratorHeaders();
        gentrans::LoadDataSet(table, 1);
        gentrans::RunSettings settings;
        settings.duration = 20;
        settings.stepsPerSecond = 5000;
        settings.sweepColumn = 37;
        gentrans::Calculate(state, table, settings, keep);
        return keep.runs;
    }();
    return runs;
}

// Three sweep runs of 100 001 rows in series 1..19 (300 003 points each), exported as the
// window's button does: 913 x 561 client area, a 912 x 560 metafile written through a
// temporary file.
void BM_ExportSweepChartAsMetafile(benchmark::State& state) {
    EnsureBenchApplication();
    gentrans::ResultChart chart;
    chart.resize(913, 561);
    for (const gentrans::ResultTable& run : sweepRuns()) {
        for (int k = 1; k < gentrans::ResultColumnCount; ++k) {
            chart.PlotResultColumn(run, k, k);
        }
    }
    const gentrans::ChartDrawing draw = [&chart](QPainter& painter, int w, int h) { chart.renderTo(painter, w, h); };
    QTemporaryDir folder;
    const QString path = folder.filePath("chart.wmf");
    for (auto _ : state) {
        gentrans::SaveChartPicture(draw, 912, 560, path);
    }
    state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
    state.counters["points_per_series"] = static_cast<double>(chart.seriesPoints(1).size());
}
BENCHMARK(BM_ExportSweepChartAsMetafile)->Unit(benchmark::kMillisecond);

}  // namespace
