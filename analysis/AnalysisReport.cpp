/*
 * Turns finished analysis results into text: standard parameters, an operating point, the modes,
 * and a warning for a run that starts unstable. Numbers take one of two routes: six significant
 * digits padded into columns for people, or the fewest digits that read back to the same double
 * for CSV. Operating point values also pass a relative threshold, so that the rounding of a solve
 * prints as 0. Nothing is kept between calls; each function builds a string and returns it.
 */
#include "analysis/AnalysisReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {
namespace {

constexpr double Pi = 3.141592653589793;

// Six digits in the general format: 0.05 stays "0.05" and 1234567 becomes "1.23457e+06". The error
// code of to_chars is not looked at because the longest result, such as -1.23457e-308, has 13
// characters and the buffer holds 32.
std::string number(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

// Without a precision to_chars writes the fewest digits that give the same double again, at most
// 24 characters. A program that reads the CSV back therefore loses nothing.
std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A value below 1e-12 of the largest of its kind is the rounding of a solve, not a result.
std::string reported(double value, double scale) {
    // With a largest current of 2 the limit is 2e-12, so 1e-13 prints as "0". The comparison is
    // strict: where the scale itself is 0, the value goes on to number().
    return std::abs(value) < 1e-12 * std::abs(scale) ? "0" : number(value);
}

// A column never runs into the next: a text that fills its width still gets one blank.
std::string padded(std::string text, std::size_t width) {
    // The sizes are compared before the subtraction because an unsigned difference would wrap for
    // a text longer than its column. "Id" at width 7 gets five blanks.
    text.append(text.size() < width ? width - text.size() : 1, ' ');
    return text;
}

}  // namespace

std::string MachineParametersText(const MachineStandardParameters& parameters, bool csv) {
    std::string text = csv ? "parameter,unit,exact,classical\n" : "parameter  unit  exact       classical\n";
    for (const StandardParameterRow& row : StandardParameterRows(parameters)) {
        // The widths 11, 6 and 12 are those of the header line above, where "parameter", "unit"
        // and "exact" are filled up by hand; change both together.
        if (csv)
            text += row.name + "," + row.unit + "," + shortest(row.exact) + "," + shortest(row.classical) + "\n";
        else
            text += padded(row.name, 11) + padded(row.unit, 6) + padded(number(row.exact), 12) + number(row.classical) +
                    "\n";
    }
    return text;
}

// Each entry of activeStates indexes point.state as well as ResultColumnNames, so it must be valid
// in both, and state k has to stand under the name of column k.
std::string OperatingPointText(const OperatingPoint& point, const std::vector<int>& activeStates) {
    const Vector& y = point.state;
    // Each kind of quantity has the scale of its largest value: the currents, the speed, the angles.
    auto kind = [](int k) { return k <= 8 ? 0 : k == 9 ? 1 : 2; };
    double scale[3] = {0, 0, 0};
    // A pass of its own, since the scales must be complete before the first row is judged. States
    // outside activeStates do not count towards them.
    for (int k : activeStates) scale[kind(k)] = std::max(scale[kind(k)], std::abs(y[static_cast<std::size_t>(k)]));
    std::string text = "operating point\n";
    for (int k : activeStates) {
        const std::string name(ResultColumnNames[static_cast<std::size_t>(k)]);
        const double value = y[static_cast<std::size_t>(k)];
        const double s = scale[kind(k)];
        text += "  " + padded(name, 7) + reported(value, s);
        if (kind(k) == 0) text += " rel.";
        if (k == 9) text += " rad/s";
        // Value and scale get the same factor, so an angle counts as rounding by the same relative
        // limit in both units. An angle of 0.523599 rad is followed by (30 deg).
        if (k >= 10) text += " rad (" + reported(value * 180 / Pi, s * 180 / Pi) + " deg)";
        text += "\n";
    }
    // P and Q share the larger of the two as their scale: beside an active power of 0.8, a
    // reactive power of 1e-14 prints as 0.
    const double power = std::max(std::abs(point.activePower), std::abs(point.reactivePower));
    // A quantity without others of its kind is its own scale, so it cannot fall below the
    // threshold and prints as it is.
    text += "  uf     " + reported(point.fieldVoltage, point.fieldVoltage) + " rel. (field voltage)\n";
    text += "  P      " + reported(point.activePower, power) + " rel. (active power)\n";
    text += "  Q      " + reported(point.reactivePower, power) + " rel. (reactive power)\n";
    text += "  U      " + reported(point.terminalVoltage, point.terminalVoltage) + " rel. (terminal voltage)\n";
    text += point.stable ? "stable: every eigenvalue of the linearised model has a negative real part\n"
                         : "unstable: the largest real part of its eigenvalues is " + number(point.largestRealPart) +
                               " 1/s; no stable equilibrium was found\n";
    // A single equilibrium is already described by the rows above; the table appears only when
    // there is a choice to show.
    if (point.equilibria.size() > 1) {
        text += "equilibria found: " + std::to_string(point.equilibria.size()) + " (* the operating point above)\n" +
                "    delta rad    beta rad     largest real part 1/s\n";
        for (std::size_t i = 0; i < point.equilibria.size(); ++i) {
            const Equilibrium& e = point.equilibria[i];
            // The star compares the index with point.chosen, which counts in the order of
            // point.equilibria. States 10 and 12 stand under the header's delta and beta, and the
            // lead of 4 and the widths of 13 match that header.
            text += std::string(i == point.chosen ? "  * " : "    ") + padded(number(e.state[10]), 13) +
                    padded(number(e.state[12]), 13) + padded(number(e.largestRealPart), 13) +
                    (e.stable ? "stable" : "unstable") + (e.controlAngleInRange ? "" : ", beta out of range") +
                    (e.fromNoLoad ? ", continued from no load" : "") + "\n";
        }
    }
    text += "Newton iterations: " + std::to_string(point.iterations) + ", largest derivative " +
            number(point.largestScaledDerivative) + " of its scale\n";
    text += "the default start (zero currents) is " + number(point.distanceFromDefaultStart) +
            " away (relative, largest in " + point.farthestState + ")\n";
    text += "a steady run starts " + number(point.runStartOffset) +
            " away from it (relative): the run's stages see the stored outputs advanced by c h\n";
    return text;
}

std::string ModesText(const SmallSignalModel& linear, bool csv) {
    // The Jacobian line is left out of the CSV so that its first line is the column header.
    std::string text = csv ? "real,imaginary,frequency,damping,time_constant,electromechanical,dominant,unstable\n"
                           : std::string("Jacobian: ") +
                                 (linear.analyticJacobian ? "analytic" : "central differences") + ", checked to " +
                                 number(linear.jacobianDiscrepancy) + "\n" +
                                 "  real 1/s     imag 1/s     f Hz       damping    tau s      dominant states\n";
    std::size_t growing = 0;
    // Starts below every real part, so the first mode always replaces it. The value is printed
    // only when some mode grows.
    double largestRealPart = -INFINITY;
    for (std::size_t i = 0; i < linear.modes.size(); ++i) {
        const Mode& m = linear.modes[i];
        // electromechanicalMode is an index into modes. A negative value matches no row, so no
        // star is set, and the footnote that explains the star is left out too.
        const bool em = static_cast<int>(i) == linear.electromechanicalMode;
        if (m.unstable) ++growing;
        largestRealPart = std::max(largestRealPart, m.eigenvalue.real());
        if (csv) {
            // The dominant states are quoted so that a comma in their text does not split the
            // field. The flags are written as 1 and 0.
            text += shortest(m.eigenvalue.real()) + "," + shortest(m.eigenvalue.imag()) + "," +
                    shortest(m.frequencyHz) + "," + shortest(m.dampingRatio) + "," +
                    (std::isinf(m.timeConstant) ? "inf" : shortest(m.timeConstant)) + "," + (em ? "1" : "0") + ",\"" +
                    m.dominantStates + "\"," + (m.unstable ? "1" : "0") + "\n";
        } else {
            text += std::string(em ? "* " : "  ") + padded(number(m.eigenvalue.real()), 13) +
                    padded(number(m.eigenvalue.imag()), 13) + padded(number(m.frequencyHz), 11) +
                    padded(number(m.dampingRatio), 11) + padded(number(m.timeConstant), 11) + m.dominantStates +
                    (m.unstable ? "  unstable" : "") + "\n";
        }
    }
    // The closing sentences are for readers only; in a CSV they would be rows with the wrong
    // number of fields.
    if (csv) return text;
    if (linear.electromechanicalMode >= 0) text += "* the electromechanical mode (largest share of w and delta)\n";
    // The verdict counts the unstable flags of the modes and does not judge the real parts again,
    // so it agrees with the marks in the rows.
    if (growing > 0)
        text += "unstable: " + std::to_string(growing) + (growing == 1 ? " mode grows" : " modes grow") +
                " (largest real part " + number(largestRealPart) + " 1/s)\n";
    else
        text += "stable: every mode decays\n";
    return text;
}

// Does not look at point.stable: the caller decides whether the warning applies.
std::string UnstableStartWarning(const OperatingPoint& point) {
    return "warning: the operating point is unstable (largest real part of its eigenvalues " +
           number(point.largestRealPart) + " 1/s, no stable equilibrium found); the run starts there and will leave it";
}

// The helpers above are local to this translation unit; these three functions make the same
// formats available outside it.
std::string ReportNumber(double value) { return number(value); }
std::string ReportShortest(double value) { return shortest(value); }
std::string ReportPadded(std::string text, std::size_t width) { return padded(std::move(text), width); }

}  // namespace gentrans
