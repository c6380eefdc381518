#include "cli/AnalysisCommands.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "analysis/ModelEvaluation.h"
#include "model/AtomicFile.h"
#include "model/CsvText.h"

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

std::string number(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

std::string shortest(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Text to standard output or a file written whole once complete.
void deliver(const CliOptions& options, const std::string& text, std::ostream& out) {
    if (options.csvPath && *options.csvPath != "-") {
        WriteFileAtomically(*options.csvPath, text);
        return;
    }
    out << text;
}

ModelEvaluation modelFor(const CliOptions& options, const ParameterTable& table) {
    return ModelEvaluation(table, options.settings, options.sixStage);
}

}  // namespace

std::string MachineParametersText(const MachineStandardParameters& parameters, bool csv) {
    std::string text = csv ? "parameter,unit,exact,classical\n" : "parameter  unit  exact       classical\n";
    for (const StandardParameterRow& row : StandardParameterRows(parameters)) {
        if (csv) text += row.name + "," + row.unit + "," + shortest(row.exact) + "," + shortest(row.classical) + "\n";
        else text += padded(row.name, 11) + padded(row.unit, 6) + padded(number(row.exact), 12) + number(row.classical) + "\n";
    }
    return text;
}

std::string OperatingPointText(const OperatingPoint& point, const std::vector<int>& activeStates) {
    const Vector& y = point.state;
    std::string text = "operating point\n";
    for (int k : activeStates) {
        const std::string name(ResultColumnNames[static_cast<std::size_t>(k)]);
        text += "  " + padded(name, 7) + number(y[static_cast<std::size_t>(k)]);
        if (k == 9) text += " rad/s";
        if (k >= 10) text += " rad (" + number(y[static_cast<std::size_t>(k)] * 180 / Pi) + " deg)";
        text += "\n";
    }
    text += "  uf     " + number(point.fieldVoltage) + "  (field voltage)\n";
    text += "  P      " + number(point.activePower) + "\n";
    text += "  Q      " + number(point.reactivePower) + "\n";
    text += "  U      " + number(point.terminalVoltage) + "\n";
    text += "Newton iterations: " + std::to_string(point.iterations) + ", largest derivative " +
            number(point.largestScaledDerivative) + " of its scale\n";
    text += "the specified start (zero currents) is " + number(point.distanceFromSpecifiedStart) +
            " away (relative, largest in " + point.farthestState + ")\n";
    text += "a steady run starts " + number(point.runStartOffset) +
            " away from it (relative): the run's stages see the stored outputs advanced by c h\n";
    return text;
}

std::string ModesText(const SmallSignalModel& linear, bool csv) {
    std::string text = csv ? "real,imaginary,frequency,damping,time_constant,electromechanical,dominant\n"
                           : std::string("Jacobian: ") + (linear.analyticJacobian ? "analytic" : "central differences") +
                                 ", checked to " + number(linear.jacobianDiscrepancy) + "\n" +
                                 "  real 1/s     imag 1/s     f Hz       damping    tau s      dominant states\n";
    for (std::size_t i = 0; i < linear.modes.size(); ++i) {
        const Mode& m = linear.modes[i];
        const bool em = static_cast<int>(i) == linear.electromechanicalMode;
        if (csv) {
            text += shortest(m.eigenvalue.real()) + "," + shortest(m.eigenvalue.imag()) + "," + shortest(m.frequencyHz) + "," +
                    shortest(m.dampingRatio) + "," + (std::isinf(m.timeConstant) ? "inf" : shortest(m.timeConstant)) + "," +
                    (em ? "1" : "0") + ",\"" + m.dominantStates + "\"\n";
        } else {
            text += std::string(em ? "* " : "  ") + padded(number(m.eigenvalue.real()), 13) +
                    padded(number(m.eigenvalue.imag()), 13) + padded(number(m.frequencyHz), 11) +
                    padded(number(m.dampingRatio), 11) + padded(number(m.timeConstant), 11) + m.dominantStates + "\n";
        }
    }
    if (!csv) text += "* the electromechanical mode (largest share of w and delta)\n";
    return text;
}

void RunMachineParameters(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ModelEvaluation model = modelFor(options, table);
    const bool csv = options.csvPath.has_value();
    deliver(options, MachineParametersText(StandardParametersOf(model), csv), out);
}

void RunOperatingPoint(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ModelEvaluation model = modelFor(options, table);
    out << OperatingPointText(FindOperatingPoint(model), ActiveStates(model));
}

void RunModes(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const bool csv = options.csvPath.has_value();
    if (options.locus) {
        const LocusOption& l = *options.locus;
        std::vector<double> values;
        for (int i = 0; i < l.count; ++i)
            values.push_back(l.count == 1 ? l.from : l.from + (l.to - l.from) * i / (l.count - 1));
        const auto locus = EigenvalueLocus(table, options.settings, options.sixStage, l.column, values);
        std::string text = csv ? "value,real,imaginary,frequency,damping,electromechanical\n"
                               : "value        real 1/s     imag 1/s     f Hz       damping\n";
        for (const LocusPoint& point : locus) {
            if (!point.message.empty()) {
                text += csv ? "" : padded(number(point.value), 13) + point.message + "\n";
                continue;
            }
            for (std::size_t i = 0; i < point.modes.size(); ++i) {
                const Mode& m = point.modes[i];
                const bool em = static_cast<int>(i) == point.electromechanicalMode;
                if (csv)
                    text += shortest(point.value) + "," + shortest(m.eigenvalue.real()) + "," + shortest(m.eigenvalue.imag()) +
                            "," + shortest(m.frequencyHz) + "," + shortest(m.dampingRatio) + "," + (em ? "1" : "0") + "\n";
                else
                    text += padded(number(point.value), 13) + padded(number(m.eigenvalue.real()), 13) +
                            padded(number(m.eigenvalue.imag()), 13) + padded(number(m.frequencyHz), 11) +
                            number(m.dampingRatio) + (em ? "  *" : "") + "\n";
            }
        }
        deliver(options, text, out);
        return;
    }
    const ModelEvaluation model = modelFor(options, table);
    const OperatingPoint point = FindOperatingPoint(model);
    const SmallSignalModel linear = AnalyseSmallSignal(model, point);
    if (csv) deliver(options, ModesText(linear, true), out);
    else out << OperatingPointText(point, ActiveStates(model)) << ModesText(linear, false);
}

Vector SteadyStart(const CliOptions& options, const ParameterTable& table) {
    const ModelEvaluation model = modelFor(options, table);
    return FindOperatingPoint(model).runStart;
}

void PrintComparison(const std::string& source, const ResultTable& run, const ReferenceCurves& reference,
                     std::ostream& out) {
    out << "comparison with " << source << "\n"
        << "variable  points    RMSE         largest      at t s\n";
    for (const Deviation& d : CompareWithReference(run, reference)) {
        out << padded(std::string(ResultColumnNames[static_cast<std::size_t>(d.column)]), 10)
            << padded(std::to_string(d.points), 10);
        if (d.points == 0) out << "no common time span\n";
        else out << padded(number(d.rmse), 13) << padded(number(d.largest), 13) << number(d.largestAt) << "\n";
    }
}

}  // namespace gentrans
