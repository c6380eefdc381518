// The benchmark program's main. The Qt application, where the benchmarks draw, lives in main's
// frame: it must be gone before the process's static objects are destroyed, Qt's own among
// them (an application held in a function-local static outlived Qt's list of input devices and
// crashed the program at exit).
#include <benchmark/benchmark.h>

#if defined(GENTRANS_BENCH_CHART) || defined(GENTRANS_BENCH_WINDOW)
#include <QApplication>
#endif

int main(int argc, char** argv) {
#if defined(GENTRANS_BENCH_CHART) || defined(GENTRANS_BENCH_WINDOW)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
