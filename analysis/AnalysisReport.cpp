#include "analysis/AnalysisReport.h"

#include <charconv>
#include <cmath>

#include "core/ResultTable.h"
#include "model/ResultLayout.h"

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
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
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
    text += "the default start (zero currents) is " + number(point.distanceFromDefaultStart) +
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

std::string ReportNumber(double value) { return number(value); }
std::string ReportShortest(double value) { return shortest(value); }
std::string ReportPadded(std::string text, std::size_t width) { return padded(std::move(text), width); }

}  // namespace gentrans
