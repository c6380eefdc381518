#include "cli/BatchRunner.h"

#include <ostream>
#include <string>

#include "cli/AnalysisCommands.h"
#include "model/CsvText.h"
#include "core/Error.h"
#include "model/AtomicFile.h"
#include "model/Calculate.h"
#include "model/DataSets.h"
#include "model/ParameterFile.h"

namespace gentrans {
namespace {

const char* problemName(ProblemType type) {
    switch (type) {
        case ProblemType::RlcCircuit: return "circuit RLC";
        case ProblemType::LinearGenerator: return "linear generator";
        case ProblemType::NonlinearGenerator: return "nonlinear generator";
    }
    return "";
}

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// The CSV is written only once the whole command has succeeded.
class BatchObserver : public RunObserver {
public:
    BatchObserver(const CliOptions& options, ChartPlotter* plotter) : options_(options), plotter_(plotter) {}
    void runFinished(const ResultTable& results, std::optional<double> change) override {
        ++runs_;
        if (options_.csvPath) {
            // The next run of a sweep replaces StoredResults; a single run can be read there.
            if (options_.settings.sweep) keptRuns_.push_back(results);
            lastRun_ = &results;
            changes_.push_back(change ? std::optional<double>(*change * 100) : std::nullopt);
        }
        if (plotter_) plotter_->runFinished(options_, results);
    }
    int runs() const { return runs_; }

    void writeCsv(const CsvSink& sink) const {
        WriteCsvHeader(options_.settings.sweep, sink);
        for (std::size_t i = 0; i < changes_.size(); ++i)
            WriteCsvRun(i < keptRuns_.size() ? keptRuns_[i] : *lastRun_, changes_[i], sink);
    }

private:
    const CliOptions& options_;
    ChartPlotter* plotter_;
    int runs_ = 0;
    std::vector<ResultTable> keptRuns_;
    std::vector<std::optional<double>> changes_;
    const ResultTable* lastRun_ = nullptr;
};

void printMatrices(std::ostream& out, const MatrixGridTexts& grids) {
    for (int g = 0; g < 4; ++g) {
        out << "SG" << g + 1 << '\n';
        for (int i = 0; i < 4; ++i)
            out << grids[g][i][0] << '\t' << grids[g][i][1] << '\t' << grids[g][i][2] << '\t' << grids[g][i][3]
                << '\n';
    }
}

void printSummary(std::ostream& out, const CliOptions& options, const SimulationState& state, int runs) {
    const RunSettings& settings = options.settings;
    const ResultTable& results = state.StoredResults;
    out << "problem: " << problemName(settings.preparation.problemType) << '\n'
        << "scheme: Runge-Kutta order " << (options.sixStage ? 6 : 4) << '\n'
        << "step: " << shortest(1.0 / settings.stepsPerSecond) << " s\n"
        << "steps: " << (results.rowCount() > 0 ? results.rowCount() - 1 : 0) << '\n';
    if (runs > 1) out << "runs: " << runs << " (the last one below)\n";
    if (results.empty()) return;
    out << "last row:\n";
    const std::size_t last = results.rowCount() - 1;
    for (std::size_t c = 0; c < results.columnCount(); ++c)
        out << "  " << ResultColumnNames[c] << " = " << shortest(results(last, c)) << '\n';
}

// Only the linear preparation builds the constant matrices; for the other problem types it
// runs on copies so the command's own state stays as the run left it.
MatrixGridTexts matrixGridsFor(const CliOptions& options, const SimulationState& state, const ParameterTable& table) {
    if (options.settings.preparation.problemType == ProblemType::LinearGenerator) return state.matrixGrids;
    SimulationState linearState;
    ParameterTable linearTable = table;
    PreparationOptions linear = options.settings.preparation;
    linear.problemType = ProblemType::LinearGenerator;
    PrepareModel(linearState, linearTable, linear);
    return linearState.matrixGrids;
}

}  // namespace

int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err, const ChartPlotterFactory& makePlotter) {
    SimulationState state;
    ParameterTable table;
    table.writeGeneratorHeaders();
    state.IntegrationMethod = options.sixStage;
    try {
        LoadDataSet(table, options.dataSet - 1);
        if (options.parameterFile) ReadParameterFile(table, *options.parameterFile);
        for (const auto& [column, text] : options.cellTexts) table.setCell(column, 1, text);
        if (options.machineParameters || options.operatingPoint || options.modes) {
            if (options.machineParameters) RunMachineParameters(options, table, out);
            if (options.operatingPoint) RunOperatingPoint(options, table, out);
            if (options.modes) RunModes(options, table, out);
            return 0;
        }
        // A bad reference file fails before anything is computed.
        std::optional<ReferenceCurves> reference;
        if (options.compareFile) reference = ReadReferenceCsv(*options.compareFile);
        RunSettings settings = options.settings;
        if (options.startSteady) settings.initialState = SteadyStart(options, table);
        std::unique_ptr<ChartPlotter> plotter;
        if (options.plotPath || options.inductancePlotPath) {
            if (makePlotter) plotter = makePlotter();
            if (!plotter) throw Error("Charts cannot be drawn by this build");
        }
        BatchObserver observer(options, plotter.get());
        Calculate(state, table, settings, observer);

        const bool csvToOutput = options.csvPath && *options.csvPath == "-";
        if (plotter) plotter->finish(options, state, table);
        if (options.csvPath && !csvToOutput) {
            AtomicFileWriter file(*options.csvPath);
            observer.writeCsv([&file](std::string_view chunk) { file.write(chunk); });
            file.commit();
        }
        if (csvToOutput) {
            observer.writeCsv([&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); });
            out.flush();
        } else {
            if (!options.csvPath && !options.plotPath && !options.inductancePlotPath && !reference)
                printSummary(out, options, state, observer.runs());
            if (options.showMatrices) printMatrices(out, matrixGridsFor(options, state, table));
        }
        if (reference) PrintComparison(*options.compareFile, state.StoredResults, *reference, csvToOutput ? err : out);
        if (options.saveParametersPath) WriteParameterFile(table, *options.saveParametersPath);
    } catch (const std::exception& e) {
        err << e.what() << std::endl;
        return 1;
    }
    return 0;
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const ChartPlotterFactory& makePlotter) {
    CliOptions options;
    try {
        options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        err << "gentrans-cli: " << e.what() << " (try --help)" << std::endl;
        return 2;
    }
    if (options.help) {
        out << CliUsage;
        return 0;
    }
    return RunBatch(options, out, err, makePlotter);
}

}  // namespace gentrans
