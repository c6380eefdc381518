#include "cli/plot/QtChartPlotter.h"

#include <QApplication>

#include "core/ResultTable.h"
#include "model/InductanceCurves.h"
#include "ui/chart/ChartPicture.h"
#include "ui/chart/InductanceChart.h"
#include "ui/chart/ResultChart.h"

namespace gentrans {
namespace {

// Client sizes of the window's charts; a picture is one pixel smaller in each direction.
constexpr int ResultChartWidth = 913, ResultChartHeight = 561;
constexpr int InductanceChartWidth = 889, InductanceChartHeight = 569;

int columnIndex(const std::string& name) {
    for (std::size_t k = 0; k < ResultColumnNames.size(); ++k)
        if (ResultColumnNames[k] == name) return static_cast<int>(k);
    return -1;
}

class QtChartPlotter : public ChartPlotter {
public:
    QtChartPlotter() : application_(makeApplication()) { resultChart_.resize(ResultChartWidth, ResultChartHeight); }

    void runFinished(const CliOptions& options, const ResultTable& results) override {
        if (!options.plotPath) return;
        // Increasing column order, as the window plots its checked boxes.
        for (int k = 0; k < ResultColumnCount; ++k)
            for (const std::string& name : options.plotColumns)
                if (columnIndex(name) == k) {
                    resultChart_.PlotResultColumn(results, k, k);
                    break;
                }
    }

    void finish(const CliOptions& options, SimulationState& state, ParameterTable& table) override {
        if (options.plotPath) {
            SaveChartPicture([this](QPainter& p, int w, int h) { resultChart_.renderTo(p, w, h); }, ResultChartWidth - 1,
                             ResultChartHeight - 1, QString::fromStdString(*options.plotPath));
        }
        if (options.inductancePlotPath) {
            InductanceChart chart;
            chart.resize(InductanceChartWidth, InductanceChartHeight);
            const InductanceCurves curves = ShowInductances(state, table, options.settings.preparation());
            chart.setLabelSteps(0.1, 0.25);
            for (std::size_t i = 0; i < curves.x.size(); ++i) chart.addPoint(0, curves.x[i], curves.ladr[i]);
            for (std::size_t i = 0; i < curves.x.size(); ++i) chart.addPoint(1, curves.x[i], curves.laqr[i]);
            SaveChartPicture([&chart](QPainter& p, int w, int h) { chart.renderTo(p, w, h); }, InductanceChartWidth - 1,
                             InductanceChartHeight - 1, QString::fromStdString(*options.inductancePlotPath));
        }
    }

private:
    static std::unique_ptr<QApplication> makeApplication() {
        if (QApplication::instance() != nullptr) return nullptr;
        // A batch runner never shows a window: draw without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "gentrans-cli";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }

    std::unique_ptr<QApplication> application_;  // first made, last gone
    ResultChart resultChart_;
};

}  // namespace

std::unique_ptr<ChartPlotter> MakeQtChartPlotter() { return std::make_unique<QtChartPlotter>(); }

}  // namespace gentrans
