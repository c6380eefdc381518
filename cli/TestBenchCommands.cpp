#include "cli/TestBenchCommands.h"

#include <cmath>
#include <ostream>

#include "analysis/AnalysisReport.h"
#include "analysis/FrequencyResponse.h"
#include "analysis/ModelEvaluation.h"
#include "analysis/ShortCircuitTest.h"
#include "core/AtomicFile.h"

namespace gentrans {
namespace {

std::string number(double value) { return ReportNumber(value); }
std::string shortest(double value) { return ReportShortest(value); }
std::string padded(std::string text, std::size_t width) { return ReportPadded(std::move(text), width); }

void deliver(const CliOptions& options, const std::string& text, std::ostream& out) {
    if (options.csvPath && *options.csvPath != "-") WriteFileAtomically(*options.csvPath, text);
    else out << text;
}

std::string deviationText(double test, double exact) {
    if (!std::isfinite(exact) || exact == 0) return "";
    return number(100 * (test - exact) / exact) + " %";
}

void shortCircuitTest(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const ShortCircuitTestResult r = RunShortCircuitTest(table, options.settings, options.settings.duration);
    if (options.csvPath) {
        std::string text = "time,ia,ib,ic,ac,dc\n";
        const PhaseCurrents& c = r.currents;
        for (std::size_t i = 0; i < c.time.size(); ++i)
            text += shortest(c.time[i]) + "," + shortest(c.a[i]) + "," + shortest(c.b[i]) + "," + shortest(c.c[i]) + "," +
                    shortest(AcEnvelope(r.fitted, r.U, r.Xd, c.time[i])) + "," + shortest(DcComponent(r.fitted, c.time[i])) +
                    "\n";
        deliver(options, text, out);
        return;
    }
    std::string text = "parameter  unit  test        exact       deviation\n";
    for (const ShortCircuitRow& row : ShortCircuitRows(r))
        text += padded(row.name, 11) + padded(row.unit, 6) + padded(number(row.test), 12) + padded(number(row.exact), 12) +
                deviationText(row.test, row.exact) + "\n";
    text += "ac envelope: " + std::to_string(r.envelopes.time.size()) + " peaks of phase a, residual " +
            number(r.fitted.acResidual) + " p.u. (rms), U = " + number(r.U) + ", Xd = " + number(r.Xd) + "\n";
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
        const double values[] = {f.frequency[i], MagnitudeOf(f.Ld[i]), PhaseDegreesOf(f.Ld[i]), MagnitudeOf(f.Lq[i]),
                                 PhaseDegreesOf(f.Lq[i]), MagnitudeOf(f.sG[i]), PhaseDegreesOf(f.sG[i])};
        for (std::size_t k = 0; k < 7; ++k) {
            if (csv) text += (k ? "," : "") + shortest(values[k]);
            else text += k == 6 ? number(values[k]) : padded(number(values[k]), 13);
        }
        text += "\n";
    }
    deliver(options, text, out);
}

}  // namespace

void RunTestBench(const CliOptions& options, const ParameterTable& table, std::ostream& out) {
    const TestBenchOptions& t = options.testBench;
    if (t.shortCircuitTest) shortCircuitTest(options, table, out);
    else if (t.frequencyResponse) frequencyResponse(options, table, out);
}

}  // namespace gentrans
