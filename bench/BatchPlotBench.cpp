// gentrans-cli --plot of the worst-case chart, as a user runs it: the nonlinear generator's sweep
// of 20 s at 0.2 ms with eight columns, in each picture format, and the same command without
// --plot. The chart may add at most 0.5 s to the command; compare each format with "none".
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 5> Formats = {"none", "wmf", "png", "svg", "pdf"};

void BM_BatchRunnerPlot(benchmark::State& state) {
    const std::string format = Formats[static_cast<std::size_t>(state.range(0))];
    const fs::path picture =
        fs::temp_directory_path() / ("gentrans-plot-bench-" + std::to_string(::getpid()) + "." + format);
    std::vector<std::string> arguments = {"--problem", "nonlinear", "--duration", "20",     "--dt",
                                          "0.2",       "--sweep",   "37",         "--band", "25"};
    if (format != "none") {
        arguments.insert(arguments.end(), {"--plot", picture.string(), "--columns", "If,Id,Iq,w,delta,U,P,Te"});
    }
    for (auto _ : state) {
        const gentrans::ProgramResult result = gentrans::RunProgram(GENTRANS_CLI_PATH, arguments);
        if (result.status != 0) {
            state.SkipWithError(("gentrans-cli failed: " + result.output).c_str());
            break;
        }
    }
    std::error_code ignored;
    if (format != "none") {
        state.counters["file_bytes"] = static_cast<double>(fs::file_size(picture, ignored));
    }
    fs::remove(picture, ignored);
    state.SetLabel(format);
}
BENCHMARK(BM_BatchRunnerPlot)
    ->DenseRange(0, static_cast<int>(Formats.size()) - 1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
