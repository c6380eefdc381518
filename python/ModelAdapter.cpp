#include "python/ModelAdapter.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "analysis/ModelEvaluation.h"
#include "core/BoundedFileReader.h"
#include "model/SimulationState.h"

namespace gentrans::python {

StudySettings MakeSettings(const RunOptions& options) {
    StudySettings settings;
    RunSettings& run = settings.run;
    if (options.problem == "rlc") run.problemType = ProblemType::RlcCircuit;
    else if (options.problem == "linear") run.problemType = ProblemType::LinearGenerator;
    else if (options.problem == "nonlinear") run.problemType = ProblemType::NonlinearGenerator;
    else throw std::invalid_argument("problem must be 'rlc', 'linear' or 'nonlinear', not '" + options.problem + "'");

    if (!(options.duration >= 0 && options.duration <= 1000))
        throw std::invalid_argument("duration must lie between 0 and 1000 seconds");
    settings.run.duration = options.duration;

    if (options.dt == 1e-3) settings.run.stepsPerSecond = 1000;
    else if (options.dt == 0.5e-3) settings.run.stepsPerSecond = 2000;
    else if (options.dt == 0.2e-3) settings.run.stepsPerSecond = 5000;
    else throw std::invalid_argument("dt must be 1e-3, 0.5e-3 or 0.2e-3 seconds");

    if (options.method != "rk4" && options.method != "rk6")
        throw std::invalid_argument("method must be 'rk4' or 'rk6', not '" + options.method + "'");
    run.scheme = options.method == "rk6" ? IntegrationScheme::SixStage : IntegrationScheme::FourStage;

    if (options.mode != "grid" && options.mode != "separate")
        throw std::invalid_argument("mode must be 'grid' or 'separate', not '" + options.mode + "'");
    run.operatingMode = options.mode == "separate" ? OperatingMode::Separate : OperatingMode::PowerSystem;
    run.dqSameNonlinearity = options.dqSame;
    return settings;
}

std::size_t RowsPerRun(const StudySettings& settings) {
    const double steps = std::trunc(settings.run.stepsPerSecond * settings.run.duration);
    return steps >= 1 ? static_cast<std::size_t>(steps) + 1 : 1;
}

std::vector<SweepRun> Sweep(ParameterTable& table, const StudySettings& settings, int column, double band) {
    class Keeper : public RunObserver {
    public:
        std::vector<SweepRun> runs;
        void runFinished(const ResultTable& results, std::optional<double> change) override {
            runs.push_back({change.value_or(0.0) * 100, results});
        }
    } keeper;
    SimulationState state;
    RunSettings run = settings.run;
    run.sweepColumn = column;
    run.sweepBand = band;
    Calculate(state, table, run, keeper);
    return std::move(keeper.runs);
}

MachineStandardParameters MachineParameters(const ParameterTable& table, const StudySettings& settings) {
    const ModelEvaluation model(table, settings.run);
    return StandardParametersOf(model);
}

SteadyState FindSteadyState(const ParameterTable& table, const StudySettings& settings) {
    const ModelEvaluation model(table, settings.run);
    return {FindOperatingPoint(model), ActiveStates(model)};
}

ModesOfMachine Modes(const ParameterTable& table, const StudySettings& settings) {
    const ModelEvaluation model(table, settings.run);
    OperatingPoint point = FindOperatingPoint(model);
    SmallSignalModel linear = AnalyseSmallSignal(model, point);
    return {std::move(point), std::move(linear)};
}

std::vector<LocusPoint> Locus(const ParameterTable& table, const StudySettings& settings, int column,
                              const std::vector<double>& values) {
    return EigenvalueLocus(table, settings.run, column, values);
}

Vector SteadyStart(const ParameterTable& table, const StudySettings& settings) {
    const ModelEvaluation model(table, settings.run);
    return FindOperatingPoint(model).runStart;
}

std::vector<Deviation> CompareWithFile(const ResultTable& run, const std::string& path) {
    // Read here within the readers' limits: /dev/zero or an endless pipe must not fill memory.
    const ReadLimits limits;
    std::string text;
    try {
        BoundedFileReader file(path, limits);
        for (std::string_view piece;;) {
            const BoundedFileReader::Status status = file.next(piece);
            if (status == BoundedFileReader::Status::Data) text.append(piece);
            else if (status == BoundedFileReader::Status::End) break;
            else if (status == BoundedFileReader::Status::TooLarge)
                throw ReferenceFileError("File " + path + " is larger than " +
                                         std::to_string(limits.maxBytes >> 20) + " MiB");
            else if (status == BoundedFileReader::Status::Stalled)
                throw ReferenceFileError("No data from " + path + " for " +
                                         std::to_string(limits.stallMilliseconds / 1000) + " s");
            else throw ReferenceFileError("Cannot read file " + path);
        }
    } catch (const ReferenceFileError&) {
        throw;
    } catch (const Error&) {
        throw ReferenceFileError("Cannot read file " + path);
    }
    return CompareWithReference(run, ParseReferenceCsv(text, path));
}

}  // namespace gentrans::python
