/*
 * Draws the batch runner's plots with chart widgets and saves them as pictures. One result chart
 * lives as long as the plotter: each runFinished adds its curves to it, and finish, called after
 * the last run, writes it out. The inductance chart is built, filled and saved within finish
 * alone.
 */
#include "cli/plot/QtChartPlotter.h"

#include <QApplication>

#include "core/ResultTable.h"
#include "model/InductanceCurves.h"
#include "ui/chart/ChartPicture.h"
#include "ui/chart/ChartSizes.h"
#include "ui/chart/InductanceChart.h"
#include "ui/chart/ResultChart.h"

namespace gentrans {
namespace {

// An unknown name gives -1, which matches no k in runFinished, so it is skipped silently.
int columnIndex(const std::string& name) {
    for (std::size_t k = 0; k < ResultColumnNames.size(); ++k)
        if (ResultColumnNames[k] == name) return static_cast<int>(k);
    return -1;
}

class QtChartPlotter : public ChartPlotter {
public:
    QtChartPlotter() : application_(makeApplication()) { resultChart_.resize(ResultChartSize); }

    void runFinished(const CliOptions& options, const ResultTable& results) override {
        // Without a plot path finish saves no result chart, so there is nothing to collect.
        if (!options.plotPath) return;
        // Increasing column order, as the window plots its checked boxes.
        for (int k = 0; k < ResultColumnCount; ++k)
            for (const std::string& name : options.plotColumns)
                if (columnIndex(name) == k) {
                    resultChart_.PlotResultColumn(results, k, k);
                    // A column named twice is still drawn once per run.
                    break;
                }
    }

    void finish(const CliOptions& options, SimulationState& state, ParameterTable& table) override {
        if (options.plotPath) {
            const QSize size = ExportPictureSize(ResultChartSize);
            SaveChartPicture([this](QPainter& p, int w, int h) { resultChart_.renderTo(p, w, h); }, size.width(),
                             size.height(), QString::fromStdString(*options.plotPath));
        }
        if (options.inductancePlotPath) {
            InductanceChart chart;
            chart.resize(InductanceChartSize);
            FillInductanceChart(chart, ShowInductances(state, table, options.settings.preparation));
            const QSize size = ExportPictureSize(InductanceChartSize);
            SaveChartPicture([&chart](QPainter& p, int w, int h) { chart.renderTo(p, w, h); }, size.width(),
                             size.height(), QString::fromStdString(*options.inductancePlotPath));
        }
    }

private:
    static std::unique_ptr<QApplication> makeApplication() {
        // With an application already running the plotter owns none and leaves the platform
        // setting alone.
        if (QApplication::instance() != nullptr) return nullptr;
        // A batch runner never shows a window: draw without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must outlive this function;
        // hence the statics.
        static int argc = 1;
        static char name[] = "gentrans-cli";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }

    // Widgets need a living QApplication: keep this member declared before resultChart_.
    std::unique_ptr<QApplication> application_;  // first made, last gone
    ResultChart resultChart_;
};

}  // namespace

std::unique_ptr<ChartPlotter> MakeQtChartPlotter() { return std::make_unique<QtChartPlotter>(); }

}  // namespace gentrans
