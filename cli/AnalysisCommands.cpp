/*
 * Turns a parameter table and the command line's options into the text of one analysis. Each
 * command builds its model or locus first, lets the analysis functions compute on it, and then
 * formats the result. A CSV path in the options selects the comma-separated form, except for the
 * operating point, which goes to the output stream as plain text. The comparison needs no model:
 * it sets a finished run against reference curves and prints one line per deviation.
 */
#include "cli/AnalysisCommands.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "analysis/ModelEvaluation.h"
#include "cli/Delivery.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

std::string number(double value) { return ReportNumber(value); }
// CSV fields use this form; the aligned text tables use number with padded.
std::string shortest(double value) { return ReportShortest(value); }
std::string padded(std::string text, std::size_t width) { return ReportPadded(std::move(text), width); }

// A text as one CSV field: quoted when it holds a separator, a quote or a line end.
std::string csvField(const std::string& text) {
    // A quote inside is doubled: a "b", c becomes "a ""b"", c". Line ends stay as they are within
    // the quotes.
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

}  // namespace

void RunMachineParameters(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ModelEvaluation model(table, options.settings);
    const bool csv = options.csvPath.has_value();
    DeliverTable(options, MachineParametersText(StandardParametersOf(model), csv), out);
}

void RunOperatingPoint(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    // The text is complete before it reaches out, so a search that throws prints nothing.
    const ModelEvaluation model(table, options.settings);
    out << OperatingPointText(FindOperatingPoint(model), ActiveStates(model));
}

// With a locus the modes are found once per value of the varied column and the function returns
// early. Otherwise they belong to the single operating point of the table as given.
void RunModes(const CliOptions& options, const ParameterTable& table, std::ostream& out, std::ostream& err) {
    const bool csv = options.csvPath.has_value();
    if (options.locus) {
        const LocusOption& l = *options.locus;
        std::vector<double> values;
        // Evenly spaced with both ends included: from 1 to 2 with count 5 gives 1, 1.25, 1.5,
        // 1.75, 2. A count of 1 takes from alone, as the division would be by zero.
        for (int i = 0; i < l.count; ++i)
            values.push_back(l.count == 1 ? l.from : l.from + (l.to - l.from) * i / (l.count - 1));
        const auto locus = EigenvalueLocus(table, options.settings, l.column, values);
        std::string text = csv ? "value,real,imaginary,frequency,damping,electromechanical,message\n"
                               : "value        real 1/s     imag 1/s     f Hz       damping\n";
        for (const LocusPoint& point : locus) {
            if (!point.message.empty()) {
                // A value without modes is a row of its own with the reason, never dropped.
                err << "warning: no modes with column " << l.column << " = " << number(point.value) << ": "
                    << point.message << '\n';
                // Six commas leave the five mode fields empty and put the reason in the seventh,
                // message, so the row still fits the header.
                text += csv ? shortest(point.value) + ",,,,,," + csvField(point.message) + "\n"
                            : padded(number(point.value), 13) + point.message + "\n";
                continue;
            }
            for (std::size_t i = 0; i < point.modes.size(); ++i) {
                const Mode& m = point.modes[i];
                // At most one mode per value matches; an index outside the list marks none. CSV
                // shows the match as 1, the text table as a star.
                const bool em = static_cast<int>(i) == point.electromechanicalMode;
                // The CSV row ends in a comma because its message field is empty. Only the text
                // table names unstable modes.
                if (csv)
                    text += shortest(point.value) + "," + shortest(m.eigenvalue.real()) + "," +
                            shortest(m.eigenvalue.imag()) + "," + shortest(m.frequencyHz) + "," +
                            shortest(m.dampingRatio) + "," + (em ? "1" : "0") + ",\n";
                else
                    text += padded(number(point.value), 13) + padded(number(m.eigenvalue.real()), 13) +
                            padded(number(m.eigenvalue.imag()), 13) + padded(number(m.frequencyHz), 11) +
                            number(m.dampingRatio) + (em ? "  *" : "") + (m.unstable ? "  unstable" : "") + "\n";
            }
        }
        // Delivered in one piece after the last value, so the warnings on err come first.
        DeliverTable(options, text, out);
        return;
    }
    const ModelEvaluation model(table, options.settings);
    const OperatingPoint point = FindOperatingPoint(model);
    const SmallSignalModel linear = AnalyseSmallSignal(model, point);
    // The CSV holds the modes alone, keeping it a single table; the operating point is printed
    // only with the text form.
    if (csv)
        DeliverTable(options, ModesText(linear, true), out);
    else
        out << OperatingPointText(point, ActiveStates(model)) << ModesText(linear, false);
}

void PrintComparison(const std::string& source, const ResultTable& run, const ReferenceCurves& reference,
                     std::ostream& out) {
    const std::vector<Deviation> deviations = CompareWithReference(run, reference);
    out << "comparison with " << source << "\n"
        << "variable  points    RMSE         largest      at t s\n";
    for (const Deviation& d : deviations) {
        // d.column is an index into the result column names, so it must be a valid result column.
        out << padded(std::string(ResultColumnNames[static_cast<std::size_t>(d.column)]), 10)
            << padded(std::to_string(d.points), 10);
        // Without common points there are no deviations to show, so the line gives the reason in
        // place of the three figures.
        if (d.points == 0)
            out << "no common time span\n";
        else
            out << padded(number(d.rmse), 13) << padded(number(d.largest), 13) << number(d.largestAt) << "\n";
    }
}

}  // namespace gentrans
