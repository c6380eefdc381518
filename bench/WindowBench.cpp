// From a click on Calculate to the first paint of the finished chart, through the real window.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "bench/BenchApplication.h"
#include "charts/ResultChart.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"
#include "ui/TForm1.h"

namespace gentrans {
namespace {

// The real window, shown and activated (data set 1 loaded), with its own state and table.
struct ShownWindow {
    ShownWindow() : window(simulation, table) {
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    SimulationState simulation;
    ParameterTable table;
    TForm1 window;
};

template <class T>
T* control(TForm1& window, const char* name) {
    return window.findChild<T*>(name);
}

// Runs Calculate and waits until the chart has painted once after it.
double clickToPaintSeconds(TForm1& window) {
    auto* chart = control<ResultChart>(window, "Chart1");
    bool painted = false;
    // The run goes on in the background: only a paint after it has ended shows its curves.
    const auto connection = QObject::connect(chart, &QCustomPlot::afterReplot, [&painted, &window] {
        if (!window.calculationRunning()) painted = true;
    });
    QElapsedTimer timer;
    timer.start();
    window.CalcClick();
    while (!painted) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    QObject::disconnect(connection);
    return seconds;
}

// Resident memory in MB as /proc/self/status gives it ("VmRSS", "VmHWM"), or -1.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return -1.0;
}

// The peak resident memory from here on: Linux lets a process reset its high-water mark, so a
// benchmark run after others is not charged with their peaks. What the process already holds
// (rss_before_MB: other benchmarks' data, freed memory the allocator keeps) still counts: run
// the benchmark alone for the window's own figure.
void startPeakMemory(benchmark::State& state) {
    std::ofstream("/proc/self/clear_refs") << "5";
    state.counters["rss_before_MB"] = statusMegabytes("VmRSS");
}

void reportPeakMemory(benchmark::State& state) {
    double peak = statusMegabytes("VmHWM");
    if (peak < 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}

void BM_DefaultCalculate(benchmark::State& state) {
    EnsureBenchApplication();
    startPeakMemory(state);
    ShownWindow shown;
    TForm1& window = shown.window;
    for (auto _ : state) state.SetIterationTime(clickToPaintSeconds(window));
    reportPeakMemory(state);
}
BENCHMARK(BM_DefaultCalculate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Nonlinear generator, 0.2 ms, 20 s, sweep of column 37 at 25 %, all 19 boxes checked.
void BM_WorstCaseSweep(benchmark::State& state) {
    EnsureBenchApplication();
    startPeakMemory(state);
    ShownWindow shown;
    TForm1& window = shown.window;
    control<QRadioButton>(window, "RG1_2")->setChecked(true);
    control<QComboBox>(window, "skok")->setCurrentIndex(2);
    control<QSlider>(window, "TrackBar2")->setValue(20);
    control<QCheckBox>(window, "interval")->setChecked(true);
    for (int k = 1; k <= 19; ++k) control<QCheckBox>(window, ("CB" + std::to_string(k)).c_str())->setChecked(true);
    window.clear_chartsClick();
    QApplication::processEvents();
    for (auto _ : state) state.SetIterationTime(clickToPaintSeconds(window));
    reportPeakMemory(state);
}
BENCHMARK(BM_WorstCaseSweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace gentrans
