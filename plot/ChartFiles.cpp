/*
 * Draws result curves or inductance curves on a chart that is not shown and saves it as a picture.
 * Each save function builds a chart of fixed size, feeds it the data and passes SaveChartPicture a
 * callback that renders it. Result columns find their series by title, so their order in the data
 * does not matter.
 */
#include "plot/ChartFiles.h"

#include <algorithm>

#include "charts/ChartPicture.h"
#include "charts/InductanceChart.h"
#include "charts/ResultChart.h"
#include "core/Error.h"

namespace gentrans {
namespace {

// Client sizes of the window's charts; a picture is one pixel smaller in each direction.
constexpr int ResultChartWidth = 913, ResultChartHeight = 561;
constexpr int InductanceChartWidth = 889, InductanceChartHeight = 569;

// The column of names drawn by series s, or -1.
int columnOfSeries(const ResultChart& chart, const ResultCurves& curves, int s) {
    const std::string title = chart.seriesTitle(s).toStdString();
    for (std::size_t c = 0; c < curves.names.size(); ++c)
        if (curves.names[c] == title) return static_cast<int>(c);
    return -1;
}

}  // namespace

void SaveResultChart(const ResultCurves& curves, const QString& path) {
    ResultChart chart;
    chart.resize(ResultChartWidth, ResultChartHeight);
    std::vector<int> columns(static_cast<std::size_t>(chart.seriesCount()));
    for (int s = 0; s < chart.seriesCount(); ++s)
        columns[static_cast<std::size_t>(s)] = columnOfSeries(chart, curves, s);
    // A name is refused when no series has its title, and so is the second of two equal names,
    // because columnOfSeries stops at the first match.
    for (std::size_t c = 0; c < curves.names.size(); ++c)
        if (std::find(columns.begin(), columns.end(), static_cast<int>(c)) == columns.end())
            throw Error("The result chart has no series '" + curves.names[c] + "'");

    for (const std::shared_ptr<const RunColumns>& run : curves.runs) {
        // Column 0 of a run is the time, which names leaves out: the names Id and Iq need 3
        // columns, and Iq is column 2. The check keeps c + 1 below within the run.
        if (run->columnCount() != curves.names.size() + 1)
            throw Error("A run has " + std::to_string(run->columnCount()) + " columns where the names give " +
                        std::to_string(curves.names.size() + 1));
        for (int s = 0; s < chart.seriesCount(); ++s) {
            const int c = columns[static_cast<std::size_t>(s)];
            if (c >= 0) chart.PlotResultColumn(run, c + 1, s);
        }
    }
    SaveChartPicture([&chart](QPainter& p, int w, int h) { chart.renderTo(p, w, h); }, ResultChartWidth - 1,
                     ResultChartHeight - 1, path);
}

void SaveInductanceChart(const InductanceCurves& curves, const QString& path) {
    InductanceChart chart;
    chart.resize(InductanceChartWidth, InductanceChartHeight);
    chart.setLabelSteps(0.1, 0.25);
    // ladr and laqr are indexed up to the length of x, so they must be at least as long;
    // ReadInductanceCurves fills all three together.
    for (std::size_t i = 0; i < curves.x.size(); ++i) chart.addPoint(0, curves.x[i], curves.ladr[i]);
    for (std::size_t i = 0; i < curves.x.size(); ++i) chart.addPoint(1, curves.x[i], curves.laqr[i]);
    SaveChartPicture([&chart](QPainter& p, int w, int h) { chart.renderTo(p, w, h); }, InductanceChartWidth - 1,
                     InductanceChartHeight - 1, path);
}

}  // namespace gentrans
