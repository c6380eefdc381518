#include "cli/StudyCommand.h"

#include <ostream>
#include <string>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "core/Error.h"
#include "core/AtomicFile.h"
#include "model/CsvText.h"
#include "model/ParameterNames.h"
#include "model/Study.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

int columnOf(const ParameterTable& table, const std::string& parameter) {
    if (!parameter.empty() && parameter.find_first_not_of("0123456789") == std::string::npos && parameter.size() < 4)
        return std::stoi(parameter);
    const int column = ParameterColumn(table, parameter);
    if (column < 0) throw Error("No parameter is named '" + parameter + "'");
    return column;
}

// A message as one CSV field: quoted when it holds a separator, a quote or a line end.
void appendField(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

void RunStudyCommand(const CliOptions& options, const ParameterTable& table, std::ostream& out,
                     std::ostream* progress) {
    std::vector<VariedParameter> parameters;
    std::vector<int> columns;
    std::string header = "run";
    for (const VaryOption& vary : options.vary) {
        VariedParameter parameter = vary.how;
        parameter.column = columnOf(table, vary.parameter);
        parameters.push_back(parameter);
        columns.push_back(parameter.column);
        const std::string name = ParameterName(table, parameter.column);
        header += "," + (name.empty() ? "column " + std::to_string(parameter.column) : name);
    }
    const std::vector<double> values = options.samples
                                           ? RandomValues(parameters, table, *options.samples, options.seed)
                                           : GridValues(parameters, table);
    const std::size_t width = columns.size();
    const std::size_t runCount = values.size() / width;

    StudyControl control;
    if (progress) {
        control.poll = [&](std::size_t finished) {
            *progress << "\rrun " << finished << " of " << runCount << std::flush;
            return true;
        };
        control.pollInterval = std::chrono::milliseconds(200);
    }
    StudySettings settings{options.settings, {}};
    if (options.startSteady)
        settings.startOf = [](const ParameterTable& own, const RunSettings& run) {
            const ModelEvaluation model(own, run);
            return FindOperatingPoint(model).runStart;
        };
    const std::vector<StudyRun> runs = RunStudy(table, settings, columns, values, control);
    if (progress) *progress << "\rrun " << runCount << " of " << runCount << '\n' << std::flush;

    for (const std::string& name : StudyMetricNames()) header += "," + name;
    header += ",failed,message\n";
    auto write = [&](const CsvSink& sink) {
        sink(header);
        std::string line;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            line = std::to_string(i);
            for (std::size_t j = 0; j < width; ++j) {
                line += ',';
                AppendShortest(line, values[i * width + j]);
            }
            for (double metric : runs[i].metrics) {
                line += ',';
                AppendShortest(line, metric);
            }
            line += runs[i].failed ? ",1," : ",0,";
            appendField(line, runs[i].message);
            line += '\n';
            sink(line);
        }
    };
    if (options.csvPath && *options.csvPath != "-") {
        AtomicFileWriter file(*options.csvPath);
        write([&file](std::string_view chunk) { file.write(chunk); });
        file.commit();
    } else {
        write([&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); });
        out.flush();
    }
}

}  // namespace gentrans
