#include "python/ModelAdapter.h"

#include "analysis/ModelEvaluation.h"
#include "model/RunVocabulary.h"
#include "model/SimulationState.h"

namespace gentrans::python {

RunSettings SettingsOf(const std::string& problem, double duration, double dt, const std::string& method,
                       const std::string& mode, bool dqSame) {
    RunSettings settings;
    settings.problemType = ParseProblem(problem, "problem");
    settings.duration = CheckedDuration(duration, "duration");
    settings.stepsPerSecond = StepsPerSecondOfSeconds(dt, "dt");
    settings.scheme = ParseScheme(method, "method");
    settings.operatingMode = ParseMode(mode, "mode");
    settings.dqSameNonlinearity = dqSame;
    return settings;
}

std::vector<SweepRun> Sweep(ParameterTable& table, const RunSettings& settings, int column, double band) {
    class Keeper : public RunObserver {
    public:
        std::vector<SweepRun> runs;
        void runFinished(const ResultTable& results, std::optional<double> change) override {
            runs.push_back({PercentOf(change.value_or(0.0)), results});
        }
    } keeper;
    SimulationState state;
    RunSettings sweep = settings;
    sweep.sweepColumn = column;
    sweep.sweepBand = band;
    Calculate(state, table, sweep, keeper);
    return std::move(keeper.runs);
}

MachineStandardParameters MachineParameters(const ParameterTable& table, const RunSettings& settings) {
    const ModelEvaluation model(table, settings);
    return StandardParametersOf(model);
}

SteadyState FindSteadyState(const ParameterTable& table, const RunSettings& settings) {
    const ModelEvaluation model(table, settings);
    return {FindOperatingPoint(model), ActiveStates(model)};
}

ModesOfMachine Modes(const ParameterTable& table, const RunSettings& settings) {
    const ModelEvaluation model(table, settings);
    OperatingPoint point = FindOperatingPoint(model);
    SmallSignalModel linear = AnalyseSmallSignal(model, point);
    return {std::move(point), std::move(linear)};
}

std::vector<LocusPoint> Locus(const ParameterTable& table, const RunSettings& settings, int column,
                              const std::vector<double>& values) {
    return EigenvalueLocus(table, settings, column, values);
}

std::vector<Deviation> CompareWithFile(const ResultTable& run, const std::string& path) {
    return CompareWithReference(run, ReadReferenceCsv(path));
}

}  // namespace gentrans::python
