#include "cli/BatchRunner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/MachineTable.h"
#include "analysis/SteadyStart.h"
#include "analysis/StepAdvice.h"
#include "cli/AnalysisCommands.h"
#include "cli/HtmlReport.h"
#include "cli/StudyCommand.h"
#include "cli/TemporaryFile.h"
#include "cli/TestBenchCommands.h"
#include "core/AtomicFile.h"
#include "core/BoundedFileReader.h"
#include "core/Error.h"
#include "core/Version.h"
#include "model/Calculate.h"
#include "model/CsvText.h"
#include "model/DataSets.h"
#include "model/ParameterFile.h"
#include "model/PoleSlip.h"
#include "model/RunVocabulary.h"

namespace gentrans {
namespace {

constexpr const char* CannotWriteStandardOutput = "Cannot write to standard output";

const char* problemName(ProblemType type) {
    switch (type) {
        case ProblemType::RlcCircuit:
            return "circuit RLC";
        case ProblemType::LinearGenerator:
            return "linear generator";
        case ProblemType::NonlinearGenerator:
            return "nonlinear generator";
    }
    return "";
}

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

// The CSV is written run by run as the runs finish, never copying a run, into a place that
// becomes visible only once the whole command has succeeded: the file's temporary twin, renamed
// by finish(), or for standard output an anonymous temporary file copied out by finish().
// A failure leaves nothing behind. When the CSV is all the command writes, the rows go out as
// the run makes them instead (streamed): a run of any length then takes little memory, and on
// standard output they appear while it goes on (a failure then ends them part way, with its
// message and status as ever).
class BatchObserver : public RunObserver {
public:
    BatchObserver(const CliOptions& options, ChartPlotter* plotter, bool streamed, std::ostream& out,
                  std::ostream* progress)
        : options_(options), plotter_(plotter), streamed_(streamed), out_(out), progress_(progress) {}
    ~BatchObserver() override {
        if (spool_) std::fclose(spool_);
    }

    bool streamsRows() const override { return streamed_; }
    void rowsMade(const double* rows, std::size_t count, std::size_t width, std::optional<double> change) override {
        const CsvSink sink = [this](std::string_view chunk) { write(chunk); };
        if (!opened_) start(sink);
        WriteCsvRows(rows, count, width, change ? std::optional<double>(PercentOf(*change)) : std::nullopt, sink);
    }

    // A line on the terminal once a run takes longer than a second, rewritten as it goes on.
    bool watchesSteps() const override { return progress_ != nullptr; }
    void stepsMade(std::size_t steps, std::size_t stepCount, std::optional<double> change) override {
        const auto now = std::chrono::steady_clock::now();
        if (now - started_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(200)) return;
        shown_ = now;
        *progress_ << "\r" << (change ? "run " + std::to_string(runs_ + 1) + ", " : std::string()) << "step " << steps
                   << " of " << stepCount << std::flush;
        progressShown_ = true;
    }

    void runFinished(const ResultTable& results, std::optional<double> change) override {
        if (progressShown_) *progress_ << "\r" << std::string(40, ' ') << '\r' << std::flush;
        progressShown_ = false;
        ++runs_;
        if (options_.csvPath && !streamed_) {
            const CsvSink sink = [this](std::string_view chunk) { write(chunk); };
            if (!opened_) start(sink);
            WriteCsvRun(results, change ? std::optional<double>(PercentOf(*change)) : std::nullopt, sink);
        }
        if (plotter_) plotter_->runFinished(options_, results);
    }
    int runs() const { return runs_; }

    // Makes the CSV visible: renames the file, or copies the spool to out.
    void finish(std::ostream& out) {
        if (file_) file_->commit();
        if (!spool_) return;
        std::rewind(spool_);
        std::vector<char> buffer(1 << 20);
        for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), spool_)) > 0;)
            out.write(buffer.data(), static_cast<std::streamsize>(got));
        if (std::ferror(spool_)) throw Error("Cannot read the temporary file of standard output");
        out.flush();
    }

private:
    void start(const CsvSink& sink) {
        opened_ = true;
        if (*options_.csvPath != "-") {
            file_.emplace(*options_.csvPath);
        } else if (!streamed_) {
            spool_ = std::tmpfile();
            if (!spool_) throw Error("Cannot create a temporary file for standard output");
        }
        WriteCsvHeader(options_.settings.sweepColumn.has_value(), sink);
    }
    void write(std::string_view chunk) {
        if (file_) {
            file_->write(chunk);
        } else if (spool_) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), spool_) != chunk.size())
                throw Error("Cannot write the temporary file of standard output");
        } else {
            out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            out_.flush();
            // A reader that went away or a full device ends the run, not just its output.
            if (!out_) throw Error(CannotWriteStandardOutput);
        }
    }

    const CliOptions& options_;
    ChartPlotter* plotter_;
    bool streamed_;
    std::ostream& out_;
    std::ostream* progress_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_;
    bool progressShown_ = false;
    bool opened_ = false;
    int runs_ = 0;
    std::optional<AtomicFileWriter> file_;
    std::FILE* spool_ = nullptr;
};

// Output that a full disk or a closed pipe swallowed is a failure, not a success.
void checkStandardOutput(std::ostream& out) {
    out.flush();
    if (!out) throw Error(CannotWriteStandardOutput);
}

void printMatrices(std::ostream& out, const MatrixGridTexts& grids) {
    for (int g = 0; g < 4; ++g) {
        out << "SG" << g + 1 << '\n';
        for (int i = 0; i < 4; ++i)
            out << grids[g][i][0] << '\t' << grids[g][i][1] << '\t' << grids[g][i][2] << '\t' << grids[g][i][3] << '\n';
    }
}

// Everything from what the command did, so the summary cannot disagree with the table.
void printSummary(std::ostream& out, const CliOptions& options, const SimulationState& state,
                  const RunSummary& summary) {
    const RunSettings& settings = options.settings;
    const ResultTable& results = state.StoredResults;
    out << "problem: " << problemName(settings.problemType) << '\n'
        << "scheme: Runge-Kutta order " << (settings.scheme == IntegrationScheme::SixStage ? 6 : 4) << '\n'
        << "step: " << shortest(summary.stepSize) << " s\n"
        << "steps: " << (summary.rowCount > 0 ? summary.rowCount - 1 : 0) << '\n';
    if (summary.runCount > 1) out << "runs: " << summary.runCount << " (the last one below)\n";
    if (results.empty()) return;
    if (!settings.events.empty()) {
        const std::optional<double> slip = FirstPoleSlip(results, FirstEventTime(settings.events));
        out << (slip ? "pole slip at t = " + shortest(*slip) + " s" : std::string("no pole slip")) << '\n';
    }
    out << "last row:\n";
    const std::size_t last = results.rowCount() - 1;
    for (std::size_t c = 0; c < results.columnCount(); ++c)
        out << "  " << ResultColumnNames[c] << " = " << shortest(results(last, c)) << '\n';
}

// Only the linear preparation builds the constant matrices; for the other problem types it
// runs on copies so the command's own state stays as the run left it.
MatrixGridTexts matrixGridsFor(const CliOptions& options, const SimulationState& state, const ParameterTable& table) {
    if (options.settings.problemType == ProblemType::LinearGenerator) return state.matrixGrids;
    SimulationState linearState;
    ParameterTable linearTable = table;
    PreparationOptions linear = options.settings.preparation();
    linear.problemType = ProblemType::LinearGenerator;
    PrepareModel(linearState, linearTable, linear);
    return linearState.matrixGrids;
}

// The report's charts, one chart program call each, as --plot draws them, read back as SVG.
SvgChart svgChartsThrough(const ChartPlotterFactory& makePlotter, std::ostream& err) {
    return [&makePlotter, &err](const ResultTable& results, const std::string& column) {
        TemporaryFile picture("gentrans-report", ".svg");
        picture.close();
        CliOptions chart;
        chart.plotPath = picture.path().string();
        chart.plotColumns = {column};
        const std::unique_ptr<ChartPlotter> plotter = makePlotter ? makePlotter(err) : nullptr;
        if (!plotter) throw Error("Charts cannot be drawn by this build");
        plotter->runFinished(chart, results);
        SimulationState noState;
        ParameterTable noTable;
        plotter->finish(chart, noState, noTable);
        BoundedFileReader reader(chart.plotPath->c_str(), ReadLimits{});
        std::string svg;
        for (std::string_view piece;;) {
            const BoundedFileReader::Status status = reader.next(piece);
            if (status == BoundedFileReader::Status::Data)
                svg.append(piece);
            else if (status == BoundedFileReader::Status::End)
                return svg;
            else
                throw Error("Cannot read the chart of " + column + " from " + *chart.plotPath);
        }
    };
}

// --save-params FILE, or - for standard output.
void saveParameters(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    if (*options.saveParametersPath == "-")
        out << ParameterFileText(table);
    else
        WriteParameterFile(table, *options.saveParametersPath);
}

// The command itself; throws its failure.
void runCommand(const CliOptions& given, std::ostream& out, std::ostream& err, const ChartPlotterFactory& makePlotter) {
    SimulationState state;
    ParameterTable table;
    table.writeGeneratorHeaders();
    CliOptions options = given;
    options.settings.events = EventsOf(given);
    LoadDataSet(table, options.dataSet);
    if (options.parameterFile) ReadParameterFile(table, *options.parameterFile);
    MachineSheet machine;
    if (options.machineFile) {
        machine = ReadMachineSheet(*options.machineFile);
        ApplyMachineSheet(table, machine);
    }
    for (const auto& [column, text] : options.cellTexts) table.setCell(column, 1, text);
    if (options.exportMachinePath) {
        // The saturation of a form read before goes along: the table has no place for it.
        const bool record = RecordFormOfPath(*options.exportMachinePath);
        WriteMachineSheet(MachineSheetOfTable(table, record, machine), *options.exportMachinePath);
        if (options.saveParametersPath) WriteParameterFile(table, *options.saveParametersPath);
        return;
    }
    // Progress only for a person watching: never into a file or a pipe.
    std::ostream* const progress = &err == &std::cerr && isatty(STDERR_FILENO) ? &err : nullptr;
    if (!options.vary.empty()) {
        RunStudyCommand(options, table, out, progress);
        return;
    }

    if (options.testBench.anyCommand()) {
        RunTestBench(options, table, out);
        if (options.saveParametersPath) saveParameters(options, table, out);
        return;
    }
    if (options.clearingTime) {
        RunSettings settings = options.settings;
        ResolveStart(settings, table);
        const ClearingTimeResult result = CriticalClearingTime(table, settings, *options.clearingTime);
        out << ClearingTimeText(result, *options.clearingTime) << '\n' << ClearingTimeRunsText(result) << '\n';
        return;
    }
    if (options.machineParameters || options.operatingPoint || options.modes) {
        if (options.machineParameters) RunMachineParameters(options, table, out);
        if (options.operatingPoint) RunOperatingPoint(options, table, out);
        if (options.modes) RunModes(options, table, out, err);
        return;
    }
    // A bad reference file fails before anything is computed.
    std::optional<ReferenceCurves> reference;
    if (options.compareFile) reference = ReadReferenceCsv(*options.compareFile);
    RunSettings settings = options.settings;
    std::string unstable;
    ResolveStart(settings, table, &unstable);
    if (!unstable.empty()) err << unstable << '\n';
    const StepAdvice advice = AdviseStep(table, settings);
    if (!advice.resolved) err << StepWarningText(advice, "--dt") << std::endl;
    if (options.testBench.shortCircuitScenario) ApplyShortCircuitScenario(table, settings);
    // Opened before the run, so that a bad path fails at once; linked into place only once
    // the whole page is written.
    std::optional<AtomicFileWriter> report;
    if (options.reportPath) {
        if (!makePlotter || !makePlotter(err)) throw Error("Charts cannot be drawn by this build");
        if (*options.reportPath != "-") report.emplace(*options.reportPath);
    }
    std::unique_ptr<ChartPlotter> plotter;
    if (options.plotPath || options.inductancePlotPath) {
        if (makePlotter) plotter = makePlotter(err);
        if (!plotter) throw Error("Charts cannot be drawn by this build");
    }
    const bool streamed = options.csvPath && !plotter && !reference && !options.reportPath;
    // No progress line between the rows of a table that streams to the same terminal.
    const bool rowsOnTerminal = streamed && *options.csvPath == "-" && isatty(STDOUT_FILENO);
    BatchObserver observer(options, plotter.get(), streamed, out, rowsOnTerminal ? nullptr : progress);
    const RunSummary summary = Calculate(state, table, settings, observer);

    const bool csvToOutput = WritesToStandardOutput(options);
    if (plotter) plotter->finish(options, state, table);
    observer.finish(out);
    if (!csvToOutput) {
        if (!options.csvPath && !options.plotPath && !options.inductancePlotPath && !reference)
            printSummary(out, options, state, summary);
        if (options.showMatrices) printMatrices(out, matrixGridsFor(options, state, table));
    }
    if (reference) PrintComparison(*options.compareFile, state.StoredResults, *reference, csvToOutput ? err : out);
    if (options.saveParametersPath) saveParameters(options, table, out);
    if (options.reportPath) {
        CliOptions reported = options;
        reported.settings = settings;
        std::ostringstream runSummary;
        printSummary(runSummary, reported, state, summary);
        const ReportContents contents{
            reported, table, state.StoredResults, runSummary.str(), reference ? &*reference : nullptr, UtcNowText()};
        const std::string page = HtmlReportPage(contents, svgChartsThrough(makePlotter, err));
        if (report) {
            report->write(page);
            report->commit();
        } else {
            out << page;
        }
    }
}

}  // namespace

int RunBatch(const CliOptions& given, std::ostream& out, std::ostream& err, const ChartPlotterFactory& makePlotter) {
    try {
        runCommand(given, out, err, makePlotter);
        checkStandardOutput(out);
    } catch (const std::exception& e) {
        err << FailureText(e) << std::endl;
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
    if (options.help || options.version) {
        if (options.help)
            out << CliUsage;
        else
            out << "gentrans-cli " << ProgramVersion << '\n';
        out.flush();
        if (out) return 0;
        err << "gentrans-cli: " << CannotWriteStandardOutput << std::endl;
        return 1;
    }
    return RunBatch(options, out, err, makePlotter);
}

}  // namespace gentrans
