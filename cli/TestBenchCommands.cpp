/*
 * Runs one test bench per command and reports on it. RunTestBench picks a function by the options
 * set; each calls its analysis, builds the whole output as one string and hands it over, through
 * DeliverTable where a CSV is possible and straight to out for the plain reports. The parameter
 * fit and the sensitivity ranking share the same reference recording, while the response fit alone
 * writes its result back into the table. ApplyShortCircuitScenario stands apart: it swaps the
 * caller's table and settings for those of a short-circuit scenario.
 */
#include "cli/TestBenchCommands.h"

#include <cmath>
#include <ostream>

#include "analysis/AnalysisReport.h"
#include "analysis/FrequencyResponse.h"
#include "analysis/FrequencyResponseFit.h"
#include "analysis/Identification.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/OpenCircuitCharacteristic.h"
#include "analysis/ShortCircuitScenario.h"
#include "analysis/ShortCircuitTest.h"
#include "cli/Delivery.h"
#include "core/Error.h"
#include "model/ParameterNames.h"

namespace gentrans {
namespace {

std::string number(double value) { return ReportNumber(value); }
std::string shortest(double value) { return ReportShortest(value); }
std::string padded(std::string text, std::size_t width) { return ReportPadded(std::move(text), width); }

// In percent of the exact value: 1.1 against 1.0 gives 10 %. An exact value that is zero or not
// finite allows no such ratio, so the text stays empty.
std::string deviationText(double test, double exact) {
    if (!std::isfinite(exact) || exact == 0) return "";
    return number(100 * (test - exact) / exact) + " %";
}

void shortCircuitTest(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ShortCircuitTestResult r = RunShortCircuitTest(table, options.settings, options.settings.duration);
    // With a CSV path the curves are delivered and the comparison of parameters is left out;
    // without one the comparison is printed and the curves are left out.
    if (options.csvPath) {
        std::string text = "time,ia,ib,ic,ac,dc\n";
        const PhaseCurrents& c = r.currents;
        // The last two columns are not simulated: they are the fitted envelope and dc component
        // evaluated at each sample time, to be set against the phase currents. The phase vectors
        // must be as long as c.time.
        for (std::size_t i = 0; i < c.time.size(); ++i)
            text += shortest(c.time[i]) + "," + shortest(c.a[i]) + "," + shortest(c.b[i]) + "," + shortest(c.c[i]) +
                    "," + shortest(AcEnvelope(r.fitted, r.U, r.Xd, c.time[i])) + "," +
                    shortest(DcComponent(r.fitted, c.time[i])) + "\n";
        DeliverTable(options, text, out);
        return;
    }
    std::string text = "parameter  unit  test        exact       deviation\n";
    for (const ShortCircuitRow& row : ShortCircuitRows(r))
        text += padded(row.name, 11) + padded(row.unit, 6) + padded(number(row.test), 12) +
                padded(number(row.exact), 12) + deviationText(row.test, row.exact) + "\n";
    text += "ac envelope: " + std::to_string(r.envelopes.time.size()) + " samples of Id, Iq (quadrature factor " +
            number(r.fitted.kappa) + "), residual " + number(r.fitted.acResidual) + " p.u. (rms), U = " + number(r.U) +
            ", Xd = " + number(r.Xd) + "\n";
    text += "dc component: initial " + number(r.fitted.dcInitial) + " p.u., residual " + number(r.fitted.dcResidual) +
            " p.u. (rms)\n";
    out << text;
}

void frequencyResponse(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ModelEvaluation model(table, options.settings);
    const FrequencyResponse f = StandstillFrequencyResponse(model, LogFrequencyGrid(0.001, 1000, 10));
    const bool csv = options.csvPath.has_value();
    std::string text = csv ? "frequency,Ld_magnitude,Ld_phase,Lq_magnitude,Lq_phase,sG_magnitude,sG_phase\n"
                           : "f Hz         |Ld| p.u.    Ld deg       |Lq| p.u.    Lq deg       |sG|         sG deg\n";
    for (std::size_t i = 0; i < f.frequency.size(); ++i) {
        // The order must match both headers above, and the loop below repeats the count of seven.
        const double values[] = {f.frequency[i],         MagnitudeOf(f.Ld[i]),    PhaseDegreesOf(f.Ld[i]),
                                 MagnitudeOf(f.Lq[i]),   PhaseDegreesOf(f.Lq[i]), MagnitudeOf(f.sG[i]),
                                 PhaseDegreesOf(f.sG[i])};
        for (std::size_t k = 0; k < 7; ++k) {
            // CSV puts a comma before all but the first value; the text form pads all but the
            // last, so its lines get no trailing blanks.
            if (csv) {
                if (k) text += ',';
                text += shortest(values[k]);
            } else
                text += k == 6 ? number(values[k]) : padded(number(values[k]), 13);
        }
        text += "\n";
    }
    DeliverTable(options, text, out);
}

// NAME, N, NAME:LOW:HIGH or N:LOW:HIGH, comma-separated (bounds with a decimal point).
std::vector<FittedParameter> fittedParameters(const std::string& list, const ParameterTable& table) {
    std::vector<FittedParameter> parameters;
    std::size_t start = 0;
    // The <= lets the empty item after a final comma be seen and refused: "Xd," gives "Xd" and
    // then "", which throws. An empty list throws likewise.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        start = end + 1;
        // Split at the colons with empty parts kept: "Xd:1.5:2.0" gives three parts, "Xd:1.5"
        // gives two and is refused below.
        std::vector<std::string> parts;
        for (std::size_t from = 0;;) {
            const std::size_t colon = item.find(':', from);
            parts.push_back(item.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
        if (parts[0].empty() || (parts.size() != 1 && parts.size() != 3))
            throw Error("--fit: '" + item + "' is no parameter (NAME, a column number, or NAME:LOW:HIGH)");
        FittedParameter p;
        const std::string& name = parts[0];
        // Fewer than four digits, so stoi cannot overflow; a longer run of digits is looked up as
        // a name. The name is not empty here, which stoi needs.
        if (name.find_first_not_of("0123456789") == std::string::npos && name.size() < 4)
            p.column = std::stoi(name);
        else
            p.column = ParameterColumn(table, name);
        // Covers both ways in: a number such as 0, and a name whose lookup gave a column outside 1
        // to GeneratorColumnCount - 1.
        if (p.column < 1 || p.column >= GeneratorColumnCount)
            throw Error("--fit: no parameter is named '" + name + "'");
        if (parts.size() == 3) {
            auto bound = [&](const std::string& text) {
                char* endOfNumber = nullptr;
                const double value = std::strtod(text.c_str(), &endOfNumber);
                // The whole text must be a number: "1.5x" stops strtod at the x, and "inf" or
                // "1e999" is not finite. Empty text needs its own test, as strtod would return 0
                // with the pointer already at the terminator.
                if (text.empty() || *endOfNumber != '\0' || !std::isfinite(value))
                    throw Error("--fit: '" + text + "' in '" + item + "' is not a number");
                return value;
            };
            p.lower = bound(parts[1]);
            p.upper = bound(parts[2]);
            p.bounded = true;
        }
        parameters.push_back(p);
        if (end == list.size()) break;
    }
    return parameters;
}

// Used by both fit and sensitivity, so the two compare against a recording built the same way. The
// reference file option must be set before the call.
Recording recordingOf(const CliOptions& options, const ParameterTable& table) {
    Recording recording{table, options.settings, options.settings.start == StartKind::Steady,
                        options.testBench.shortCircuitScenario, ReadReferenceCsv(*options.testBench.referenceFile)};
    return recording;
}

ManyRunsControl spreadOf(const CliOptions& options) {
    ManyRunsControl spread;
    spread.threads = options.threads;
    spread.lanes = options.lanes;
    return spread;
}

// The identified values go to the report and nowhere else: table is const here, unlike in
// responseFit.
void fit(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const Recording recording = recordingOf(options, table);
    const IdentificationResult r =
        Identify(recording, fittedParameters(*options.testBench.fitParameters, table), spreadOf(options));
    std::string text;
    for (const IdentifiedParameter& p : r.parameters)
        text += p.name + " = " + number(p.value) + " \u00b1 " + number(p.halfWidth) + "  (start " + number(p.start) +
                ", standard error " + number(p.standardError) + ")\n";
    text += "RMSE before " + number(r.rmseBefore) + ", after " + number(r.rmseAfter) +
            " (each variable relative to its rms; " + std::to_string(r.residualCount) + " values)\n";
    text += "correlations:\n" + padded("", 10);
    for (const IdentifiedParameter& p : r.parameters) text += padded(p.name, 10);
    text += "\n";
    // Rows follow the order of the heading line, so row i, column k is the correlation of
    // parameters i and k, padded to the same 10 characters.
    for (std::size_t i = 0; i < r.parameters.size(); ++i) {
        text += padded(r.parameters[i].name, 10);
        for (double c : r.correlations[i]) text += padded(number(c), 10);
        text += "\n";
    }
    text += "iterations: " + std::to_string(r.iterations) + ", runs: " + std::to_string(r.runs) + "\n";
    for (const std::string& warning : r.warnings) text += "warning: " + warning + "\n";
    out << text;
}

void sensitivity(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const std::vector<ParameterSensitivity> ranking =
        SensitivityRanking(recordingOf(options, table), spreadOf(options));
    const bool csv = options.csvPath.has_value();
    std::string text = csv ? "column,name,value,sensitivity,identifiable\n"
                           : "column  name        value        sensitivity  identifiable\n";
    // The first test that matches gives the verdict: a failure, then 0.1 and above, then 0.001 and
    // above. A sensitivity of 0.02 is "poorly"; a NaN fails both comparisons and ends as "no".
    for (const ParameterSensitivity& p : ranking) {
        // A 1 % change moves the curves by `sensitivity` % of their spread.
        const std::string verdict = !p.failure.empty()      ? "run failed: " + p.failure
                                    : p.sensitivity >= 0.1  ? "well"
                                    : p.sensitivity >= 1e-3 ? "poorly"
                                                            : "no";
        // The CSV field says just "failed"; the reason, which may hold a comma, is given in the
        // text form alone.
        if (csv)
            text += std::to_string(p.column) + "," + p.name + "," + shortest(p.value) + "," + shortest(p.sensitivity) +
                    "," + (p.failure.empty() ? verdict : "failed") + "\n";
        else
            text += padded(std::to_string(p.column), 8) + padded(p.name, 12) + padded(number(p.value), 13) +
                    padded(number(p.sensitivity), 13) + verdict + "\n";
    }
    DeliverTable(options, text, out);
}

void openCircuit(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ModelEvaluation model(table, options.settings);
    const OpenCircuitCharacteristic occ = ModelOpenCircuitCharacteristic(model);
    const bool csv = options.csvPath.has_value();
    std::string text = csv ? "If,U\n" : "If           U\n";
    for (const OpenCircuitPoint& p : occ.points)
        text += csv ? shortest(p.If) + "," + shortest(p.U) + "\n" : padded(number(p.If), 13) + number(p.U) + "\n";
    // Left out of a CSV, where the summary would not fit the two columns.
    if (!csv)
        text += "S(1.0) = " + number(occ.S10) + ", S(1.2) = " + number(occ.S12) +
                " (Lmd(0) = " + number(occ.magnetisingInductance) +
                "; the model saturates with the stator current, not at no load)\n";
    // An optional fit to points read from a file, appended after the model's own curve; in a CSV
    // the line starts with # to set it apart from the data rows.
    if (options.testBench.openCircuitPoints) {
        const std::string& path = *options.testBench.openCircuitPoints;
        const OpenCircuitFit fit = FitOpenCircuitPoints(model, ReadOpenCircuitPoints(path));
        text += (csv ? "# " : "") + std::string("Lad = ") + number(fit.Lad) + " fitted to " + path + ", residual " +
                number(fit.residual) + " (rms of U)\n";
    }
    DeliverTable(options, text, out);
}

// The fitted circuit with its intervals, what the fit took from the table, and the exact standard
// parameters of the result.
std::string responseFitText(const FrequencyResponseFit& fit, const std::string& path) {
    const std::string axis = fit.dAxis ? "d" : "q";
    std::string text = axis + "-axis circuit of order " + std::to_string(fit.order) + " fitted to " + path + " (" +
                       std::to_string(fit.frequencies) + " frequencies, L" + axis +
                       (fit.fieldTransfer ? " and sG" : "") + ")\n";
    text += "parameter  value         95 % half-width  start\n";
    for (const FittedCircuitParameter& p : fit.parameters)
        text += padded(p.name, 11) + padded(number(p.value), 14) + padded("\u00b1 " + number(p.halfWidth), 18) +
                number(p.start) + "\n";
    text += "RMS relative error before " + number(fit.rmsBefore) + ", after " + number(fit.rmsAfter) + " (" +
            std::to_string(fit.residualCount) + " values), iterations: " + std::to_string(fit.iterations) + "\n";
    if (fit.standardParameters) {
        // Indexed by k, so the order must not be above 3. For the d axis and order 2 the names
        // come out as X'd, X''d, then T'd0, T''d0, then T'd, T''d.
        static const char* const primes[] = {"'", "''", "'''"};
        const AxisStandardParameters& s = *fit.standardParameters;
        text += "exact standard parameters: X" + axis + " = " + number(s.X);
        for (std::size_t k = 0; k < static_cast<std::size_t>(s.order); ++k)
            text += ", X" + std::string(primes[k]) + axis + " = " + number(s.Xk[k]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(s.order); ++k)
            text += ", T" + std::string(primes[k]) + axis + "0 = " + number(s.Tk0[k]) + " s";
        for (std::size_t k = 0; k < static_cast<std::size_t>(s.order); ++k)
            text += ", T" + std::string(primes[k]) + axis + " = " + number(s.Tk[k]) + " s";
        text += "\n";
    }
    for (const std::string& note : fit.notes) text += "note: " + note + "\n";
    for (const std::string& warning : fit.warnings) text += "warning: " + warning + "\n";
    return text;
}

void responseFit(const CliOptions& options, ParameterTable& table, std::ostream& out) {
    const TestBenchOptions& t = options.testBench;
    // Without an axis option the file is read as d-axis data.
    const MeasuredFrequencyResponse data =
        ReadFrequencyResponseCsv(*t.responseFitFile, t.responseFitDAxis.value_or(true));
    const FrequencyResponseFit fit = FitFrequencyResponse(table, data, t.responseFitOrder.value_or(0));
    // Puts the fitted circuit into the caller's table, so the change outlasts this command's
    // report.
    ApplyFrequencyResponseFit(table, fit);
    out << responseFitText(fit, *t.responseFitFile);
}

}  // namespace

// The first option set decides, in the order below, and the others are then ignored; with none set
// nothing is written. The table is not const because responseFit changes it.
void RunTestBench(const CliOptions& options, ParameterTable& table, std::ostream& out) {
    const TestBenchOptions& t = options.testBench;
    if (t.shortCircuitTest)
        shortCircuitTest(options, table, out);
    else if (t.frequencyResponse)
        frequencyResponse(options, table, out);
    else if (t.openCircuit)
        openCircuit(options, table, out);
    else if (t.fitParameters)
        fit(options, table, out);
    else if (t.sensitivity)
        sensitivity(options, table, out);
    else if (t.responseFitFile)
        responseFit(options, table, out);
}

void ApplyShortCircuitScenario(ParameterTable& table, RunSettings& settings) {
    // Written as a negated > so that a NaN duration is refused too. A duration equal to the time
    // of the short is refused as well, as it would leave nothing to simulate after it.
    if (!(settings.duration > ShortCircuitTime))
        throw Error("The short-circuit scenario must last beyond the short at 4 s (--duration)");
    // The scenario gets the time that remains after the short: with the short at 4 s, a duration
    // of 10 s leaves 6 s.
    ShortCircuitScenario scenario = MakeShortCircuitScenario(table, settings, settings.duration - ShortCircuitTime);
    // Both are replaced once the scenario is complete, as its settings belong to its table and the
    // caller must use the two together.
    table = std::move(scenario.table);
    settings = std::move(scenario.settings);
}

}  // namespace gentrans
