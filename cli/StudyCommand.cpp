/*
 * Turns the --vary options into a table of values, one row per run, and writes one CSV row for
 * each. Every option is first sorted into a table column or a number of an event; the values and
 * the header are then built in the same order, and results are matched to rows by run index. From
 * there control goes either to a critical clearing time search for each point or to RunStudy. A
 * run that fails keeps its row, with the reason in the message field.
 */
#include "cli/StudyCommand.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "analysis/SteadyStart.h"
#include "cli/AnalysisCommands.h"
#include "cli/Delivery.h"
#include "core/Error.h"
#include "core/ParallelFor.h"
#include "model/CriticalClearingTime.h"
#include "model/CsvText.h"
#include "model/NumberText.h"
#include "model/ParameterNames.h"
#include "model/Study.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

// A message as one CSV field: quoted when it holds a separator, a quote or a line end.
void appendField(std::string& line, const std::string& text) {
    // Plain text goes in untouched; otherwise the field is quoted and inner quotes are doubled, so
    // a "b" becomes "a ""b""".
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

// What a point's outcome alone does not say: a run that failed, a longer fault kept in step again.
std::string noteOf(const ClearingTimeResult& r, const ClearingTimeSearch& search) {
    std::string note;
    if (r.outcome != ClearingTimeOutcome::AboveRange && r.unstableFailed)
        note = "the run at the unstable duration fails: " + r.failure;
    if (r.stableAgainDuration)
        note += (note.empty() ? "" : "; ") + std::string("stable again at ") +
                SecondsToAccuracy(*r.stableAgainDuration, search.accuracy, RoundTowards::Up) + " s";
    return note;
}

// The critical clearing time of every point of the study: the points side by side on the cores,
// the trials of each search's rounds in the lanes of its core.
void RunClearingTimeStudy(const CliOptions& options, const ParameterTable& table, std::string header,
                          const std::vector<int>& columns, const std::vector<double>& values, std::ostream& out,
                          std::ostream* progress) {
    const std::size_t width = columns.size();
    // The values lie row by row: with width 2, six values are three points, and point 1 takes
    // values[2] and values[3]. At least one column is required, as width is the divisor.
    const std::size_t count = values.size() / width;
    // Checked before any search starts, so a column that cannot vary ends the command instead of
    // failing at every point.
    for (int column : columns)
        if (!CanVaryParameter(options.settings.problemType, column))
            throw Error("Parameter " + std::to_string(column) + " cannot be varied for this problem type");
    ClearingTimeSearch search = *options.clearingTime;
    search.threads = 1;
    struct Point {
        ClearingTimeResult result;
        std::string message;
    };
    // Sized before the loop and written by each task at its own index, so no lock is needed and
    // rows come out in point order whatever finishes first.
    std::vector<Point> points(count);
    ParallelFor(
        count,
        [&](std::size_t i) {
            try {
                // A copy for this task, as others run at the same time. setCell gets the value as
                // text, hence the round-trip format.
                ParameterTable point = table;
                for (std::size_t j = 0; j < width; ++j)
                    point.setCell(columns[j], 1, FormatRoundTrip(values[i * width + j]));
                RunSettings settings = options.settings;
                // Comes after the cells are set, so that the start is resolved from this point's
                // parameters and not from the base table's.
                ResolveStart(settings, point);
                points[i].result = CriticalClearingTime(point, settings, search);
            } catch (const std::exception& e) {
                points[i].message = FailureText(e);
            }
        },
        options.threads);
    if (progress) *progress << "runs: " << count << " critical clearing times\n" << std::flush;

    header += ",cct,stable_duration,unstable_duration,outcome,message\n";
    DeliverTable(options, out, [&](const CsvSink& sink) {
        sink(header);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::string line;
        for (std::size_t i = 0; i < count; ++i) {
            const ClearingTimeResult& r = points[i].result;
            // A message marks the point as failed; its result is then still the default one and
            // must not be read.
            const bool failed = !points[i].message.empty();
            const bool found = !failed && r.outcome == ClearingTimeOutcome::Found;
            line = std::to_string(i);
            for (std::size_t j = 0; j < width; ++j) {
                line += ',';
                AppendShortest(line, values[i * width + j]);
            }
            line += ',';
            // Rounded down, so that the printed time does not exceed the stable duration.
            if (found)
                line += SecondsToAccuracy(r.stableDuration, search.accuracy, RoundTowards::Down);
            else
                AppendShortest(line, nan);
            // Found fills both durations, BelowRange just the unstable one, AboveRange just the
            // stable one; a failed point leaves both as NaN.
            for (double x : {!failed && r.outcome != ClearingTimeOutcome::BelowRange ? r.stableDuration : nan,
                             !failed && r.outcome != ClearingTimeOutcome::AboveRange ? r.unstableDuration : nan}) {
                line += ',';
                AppendShortest(line, x);
            }
            line += failed                                         ? ",failed,"
                    : r.outcome == ClearingTimeOutcome::Found      ? ",found,"
                    : r.outcome == ClearingTimeOutcome::BelowRange ? ",below,"
                                                                   : ",above,";
            appendField(line, failed ? points[i].message : noteOf(r, search));
            line += '\n';
            sink(line);
        }
    });
}

}  // namespace

void RunStudyCommand(const CliOptions& options, const ParameterTable& table, std::ostream& out,
                     std::ostream* progress) {
    std::vector<VariedParameter> parameters;
    std::vector<int> columns;
    std::string header = "run";
    std::vector<EventQuantity> eventQuantities;
    // The table's columns first, then the numbers of the events: the order RunStudy takes them.
    std::vector<VariedParameter> eventParameters;
    std::string eventHeader;
    for (const VaryOption& vary : options.vary) {
        VariedParameter parameter = vary.how;
        // Event quantities are tried first; a name that is none of them has to be a table column.
        if (const auto quantity = FindEventQuantity(vary.parameter, options.settings.events)) {
            if (parameter.percent)
                throw Error("--vary " + vary.parameter + ": give the numbers themselves, not percent");
            // Compared by what the name refers to rather than by its text, so two spellings of one
            // quantity would also count as a repeat.
            for (const EventQuantity& seen : eventQuantities)
                if (seen.field == quantity->field && seen.index == quantity->index &&
                    seen.faultIndex == quantity->faultIndex)
                    throw Error("--vary " + vary.parameter + ": " + seen.name + " is varied twice");
            eventQuantities.push_back(*quantity);
            eventParameters.push_back(parameter);
            eventHeader += "," + vary.parameter;
            continue;
        }
        parameter.column = FindParameter(table, vary.parameter);
        // A second axis on the same cell would overwrite the first one's value in every run.
        for (int column : columns)
            if (column == parameter.column)
                throw Error("--vary " + vary.parameter + ": parameter " + std::to_string(column) + " (" +
                            ParameterName(table, column) + ") is varied twice");
        parameters.push_back(parameter);
        columns.push_back(parameter.column);
        const std::string name = ParameterName(table, parameter.column);
        header += "," + (name.empty() ? "column " + std::to_string(parameter.column) : name);
    }
    // Values and header must list the axes alike: an event number given before a parameter on the
    // command line still comes after it in both.
    parameters.insert(parameters.end(), eventParameters.begin(), eventParameters.end());
    header += eventHeader;
    const std::vector<double> values = options.samples ? RandomValues(parameters, table, *options.samples, options.seed)
                                                       : GridValues(parameters, table);
    const std::size_t width = parameters.size();
    const std::size_t runCount = values.size() / width;

    StudyControl control;
    control.threads = options.threads;
    control.lanes = options.lanes;
    if (progress) {
        // Captures by reference, which holds because RunStudy is called within this scope. The
        // carriage return lets each count overwrite the last.
        control.poll = [&](std::size_t finished) {
            *progress << "\rrun " << finished << " of " << runCount << std::flush;
            return true;
        };
        control.pollInterval = std::chrono::milliseconds(200);
    }
    if (options.settings.start == StartKind::Steady) {
        // Every run from its own operating point: a run without one is a failed row.
        control.startOf = [](const ParameterTable& own, const RunSettings& run) { return SteadyStart(own, run); };
    }
    if (options.clearingTime) {
        // Past this check the axes are table columns alone, so columns and values have the same
        // width, as the indexing in RunClearingTimeStudy needs.
        if (!eventQuantities.empty()) throw Error("--cct makes its own events: --vary an event goes without it");
        RunClearingTimeStudy(options, table, header, columns, values, out, progress);
        return;
    }
    const std::vector<StudyRun> runs = RunStudy(table, options.settings, columns, values, control, eventQuantities);
    // The last poll may have come before the last run, so the full count is written once more and
    // the line is ended.
    if (progress) *progress << "\rrun " << runCount << " of " << runCount << '\n' << std::flush;

    for (const std::string& name : StudyMetricNames()) header += "," + name;
    // The same flag governs header and rows, which keeps the two extra fields aligned.
    const bool withEvents = !options.settings.events.empty();
    if (withEvents) header += ",pole_slip_time,stable";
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
            if (withEvents) {
                line += ',';
                AppendShortest(line, runs[i].poleSlipTime);
                // A NaN slip time means no pole slip, so stable is 1; a slip at 1.3 s gives 0, and
                // so does a failed run, whatever its slip time.
                line += runs[i].failed ? ",0" : std::isnan(runs[i].poleSlipTime) ? ",1" : ",0";
            }
            line += runs[i].failed ? ",1," : ",0,";
            appendField(line, runs[i].message);
            line += '\n';
            sink(line);
        }
    };
    DeliverTable(options, out, write);
}

}  // namespace gentrans
