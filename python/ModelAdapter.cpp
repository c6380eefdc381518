/*
 * Translates calls in the Python module's terms into calls of the model and its analyses. Keyword
 * values become a RunSettings first, and the other functions take that together with a parameter
 * table. The single-machine analyses build a ModelEvaluation for the one call, while a sweep runs
 * the full calculation and collects its results through an observer. A comparison reads its whole
 * file into memory before parsing it.
 */
#include "python/ModelAdapter.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "analysis/ModelEvaluation.h"
#include "core/BoundedFileReader.h"
#include "model/RunVocabulary.h"
#include "model/SimulationState.h"

namespace gentrans::python {

RunSettings SettingsOf(const std::string& problem, double duration, double dt, const std::string& method,
                       const std::string& mode, bool dqSame) {
    RunSettings settings;
    // The keywords are checked in this order, so of several bad ones the first is reported: a bad
    // problem hides a bad dt.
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
            // A run reported without a change is entered as 0. The table arrives by const
            // reference and is copied here, so the kept results do not depend on the caller's
            // table.
            runs.push_back({PercentOf(change.value_or(0.0)), results});
        }
    } keeper;
    SimulationState state;
    // The sweep fields are set on a copy; the caller's settings stay as they were.
    RunSettings sweep = settings;
    sweep.sweepColumn = column;
    sweep.sweepBand = band;
    Calculate(state, table, sweep, keeper);
    // A member of a local object is not moved by a plain return; without std::move every result
    // table would be copied.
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
    // The point is given away only now, because the linearisation above is taken at it.
    return {std::move(point), std::move(linear)};
}

std::vector<LocusPoint> Locus(const ParameterTable& table, const RunSettings& settings, int column,
                              const std::vector<double>& values) {
    return EigenvalueLocus(table, settings, column, values);
}

std::vector<Deviation> CompareWithFile(const ResultTable& run, const std::string& path) {
    // Read here within the readers' limits: /dev/zero or an endless pipe must not fill memory.
    const ReadLimits limits;
    std::string text;
    try {
        BoundedFileReader file(path, limits);
        for (std::string_view piece;;) {
            // The size limit is reported in MiB by shifting out 20 bits: a limit of 1048576 bytes
            // reads as 1 MiB.
            const BoundedFileReader::Status status = file.next(piece);
            if (status == BoundedFileReader::Status::Data)
                text.append(piece);
            else if (status == BoundedFileReader::Status::End)
                break;
            else if (status == BoundedFileReader::Status::TooLarge)
                throw ReferenceFileError("File " + path + " is larger than " + std::to_string(limits.maxBytes >> 20) +
                                         " MiB");
            else if (status == BoundedFileReader::Status::Stalled)
                throw ReferenceFileError("No data from " + path + " for " +
                                         std::to_string(limits.stallMilliseconds / 1000) + " s");
            else
                throw ReferenceFileError("Cannot read file " + path);
        }
    } catch (const ReferenceFileError&) {
        // Keeps the specific messages of the loop; the next handler replaces the message of other
        // errors.
        throw;
    } catch (const Error&) {
        // The type matters as well as the text: RaiseFailure picks the Python exception by it.
        throw ReferenceFileError("Cannot read file " + path);
    }
    // Parsing stands outside the try block, so that the parser's own messages with line and column
    // are not replaced by the general one.
    return CompareWithReference(run, ParseReferenceCsv(text, path));
}

}  // namespace gentrans::python
