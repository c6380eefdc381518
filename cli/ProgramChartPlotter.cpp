/*
 * Hands finished runs and inductance curves to a separate chart program through temporary files.
 * Each runFinished call with rows appends one block to a single result file; finish closes that
 * file, writes the curves if asked for, starts the program once with the paths as arguments and
 * turns a nonzero exit status into an Error. The runs must therefore come first and finish last.
 * LocatePlotProgram looks for the executable relative to the running one, and
 * MakeProgramChartPlotter wraps it if it can be run.
 */
#include "cli/ProgramChartPlotter.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ChildProcess.h"
#include "cli/TemporaryFile.h"
#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/CsvText.h"
#include "model/InductanceCurves.h"
#include "model/ResultColumnsFormat.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

constexpr const char* PlotProgramName = "gentrans-plot";

// Linux keeps a link to the running executable at /proc/self/exe. If it cannot be read, the empty
// path tells LocatePlotProgram to give up.
std::filesystem::path runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// Columns of the result file, in increasing column order as the window plots its checked boxes.
std::vector<int> plottedColumns(const std::vector<std::string>& names) {
    // One flag per column both removes repeats and sorts: names standing for columns 5, 2 and 5
    // give 2, 5. A name for which ResultColumn returns a negative number is passed over.
    std::vector<bool> named(ResultColumnCount, false);
    for (const std::string& name : names)
        if (const int k = ResultColumn(name); k >= 0) named[static_cast<std::size_t>(k)] = true;
    std::vector<int> columns;
    for (int k = 0; k < ResultColumnCount; ++k)
        if (named[static_cast<std::size_t>(k)]) columns.push_back(k);
    return columns;
}

class ProgramChartPlotter : public ChartPlotter {
public:
    ProgramChartPlotter(std::filesystem::path program, std::ostream& messages)
        : program_(std::move(program)), messages_(messages) {}

    // The binary form of the chart program's result data: numbers as they lie in memory, so
    // nothing is formatted here or parsed there.
    void runFinished(const CliOptions& options, const ResultTable& results) override {
        if (!options.plotPath) return;
        // The first call alone writes the header and fixes columns_; later runs only append
        // blocks, which must have the same columns.
        if (!resultFile_) {
            resultFile_.emplace("gentrans-results", ".dat");
            columns_ = plottedColumns(options.plotColumns);
            std::string header = std::string(ResultColumnsMagic) + "\ntime";
            for (int k : columns_) header.append(",").append(ResultColumnNames[k]);
            resultFile_->write(header + '\n');
        }
        const std::size_t rows = results.rowCount();
        if (rows == 0) return;
        // A block is this 64-bit count, then time, then the chosen columns, each as count doubles.
        // With 3 rows and 2 chosen columns that is 8 + 3 * 3 * 8 = 80 bytes.
        const std::uint64_t count = rows;
        resultFile_->write(std::string_view(reinterpret_cast<const char*>(&count), sizeof count));
        // writeColumn takes the row count from the size of column_, so the resize comes first.
        column_.resize(rows);
        writeColumn(results, 0);
        for (int k : columns_) writeColumn(results, static_cast<std::size_t>(k));
    }

    void finish(const CliOptions& options, SimulationState& state, ParameterTable& table) override {
        std::vector<std::string> arguments;
        if (options.plotPath) {
            // A failed first run leaves no file; the chart is then drawn empty, as the window would.
            if (!resultFile_) runFinished(options, ResultTable());
            resultFile_->close();
            arguments.insert(arguments.end(), {"--results", resultFile_->path().string(), "--plot", *options.plotPath});
        }
        // Declared outside the block so that the file object still exists while RunProgram runs.
        std::optional<TemporaryFile> curveFile;
        if (options.inductancePlotPath) {
            const InductanceCurves curves = ShowInductances(state, table, options.settings.preparation());
            curveFile.emplace("gentrans-inductances", ".csv");
            std::string text = "x,Ladr,Laqr\n";
            for (std::size_t i = 0; i < curves.x.size(); ++i) {
                AppendShortest(text, curves.x[i]);
                text += ',';
                AppendShortest(text, curves.ladr[i]);
                text += ',';
                AppendShortest(text, curves.laqr[i]);
                text += '\n';
            }
            curveFile->write(text);
            curveFile->close();
            arguments.insert(arguments.end(), {"--inductances", curveFile->path().string(), "--plot-inductances",
                                               *options.inductancePlotPath});
        }
        const ProgramResult result = RunProgram(program_, arguments);
        if (result.status == 0) {
            messages_ << result.output << std::flush;
            return;
        }
        // What the program printed becomes the error text, without its trailing newlines; the exit
        // status stands in only if nothing was printed.
        std::string message = result.output;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        if (message.empty()) message = program_.string() + " failed with exit status " + std::to_string(result.status);
        throw Error(message);
    }

private:
    void writeColumn(const ResultTable& results, std::size_t k) {
        for (std::size_t r = 0; r < column_.size(); ++r) column_[r] = results(r, k);
        resultFile_->write(
            std::string_view(reinterpret_cast<const char*>(column_.data()), column_.size() * sizeof(double)));
    }

    std::filesystem::path program_;
    // Held by reference, so the stream must outlive the plotter.
    std::ostream& messages_;
    std::optional<TemporaryFile> resultFile_;
    std::vector<int> columns_;
    std::vector<double> column_;
};

}  // namespace

std::filesystem::path LocatePlotProgram() {
    const std::filesystem::path folder = runningProgramFolder();
    if (folder.empty()) return {};
    // The running program's own folder is tried first, and the first executable match wins.
    for (const std::filesystem::path& candidate :
         {folder / PlotProgramName, folder / GENTRANS_PLOT_PROGRAM_FROM_BINDIR / PlotProgramName})
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
    return {};
}

// Gives nullptr for an empty path or a file that may not be executed, so callers must test the
// result.
std::unique_ptr<ChartPlotter> MakeProgramChartPlotter(const std::filesystem::path& program, std::ostream& messages) {
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return nullptr;
    return std::make_unique<ProgramChartPlotter>(program, messages);
}

}  // namespace gentrans
