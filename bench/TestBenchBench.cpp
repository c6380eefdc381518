// Identification: 4 parameters (J, D, K, LD1) fitted to a 2 s recording at 0.2 ms (a voltage dip
// on the power system, 11 variables, the model's own), from a table 10-20 % away. Wall time on
// every core; counter `runs` the model runs it took.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/Identification.h"
#include "model/DataSets.h"
#include "model/NumberText.h"
#include "model/Scenario.h"

namespace gentrans {
namespace {

void fitFourParameters(benchmark::State& bench) {
    ParameterTable truth;
    truth.writeGeneratorHeaders();
    LoadDataSet(truth, 1);
    truth.setCell(16, 1, "16537,5");
    truth.setCell(21, 1, "200000");
    truth.setCell(22, 1, "-0,1");
    RunSettings settings;
    settings.stepsPerSecond = 5000;
    settings.events = ParseEvents({"0.1:us=0.3", "0.25:us=1"});
    const ResultTable run = RunRecordingScenario(truth, settings, true, false, 2.0);
    Recording recording{truth, settings, true, false, {}};
    for (std::size_t r = 0; r < run.rowCount(); ++r) recording.curves.time.push_back(run(r, 0));
    for (int column : {1, 2, 3, 5, 6, 9, 10, 15, 16, 17, 18}) {
        std::vector<double> values;
        for (std::size_t r = 0; r < run.rowCount(); ++r) values.push_back(run(r, static_cast<std::size_t>(column)));
        recording.curves.columns.push_back(column);
        recording.curves.values.push_back(values);
    }
    recording.table.setCell(20, 1, "7000");
    recording.table.setCell(21, 1, "170000");
    recording.table.setCell(52, 1, "12,5");
    recording.table.setCell(37, 1, "0,066");
    const std::vector<FittedParameter> parameters{
        {20, 0, 0, false}, {21, 0, 0, false}, {52, 0, 0, false}, {37, 0, 0, false}};
    int runs = 0;
    for (auto _ : bench) runs = Identify(recording, parameters).runs;
    bench.counters["runs"] = runs;
}
BENCHMARK(fitFourParameters)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace gentrans
