/*
 * Copies the caller's table and settings and turns the copies into a run from no-load steady state
 * into a terminal short. Two models are built in turn: the first supplies the constants from which
 * the inertia and field factor are computed, the second describes the finished table and supplies
 * the start row. The caller's own objects stay unchanged.
 */
#include "analysis/ShortCircuitScenario.h"

#include <cmath>

#include "analysis/ModelEvaluation.h"
#include "analysis/OperatingPoint.h"
#include "model/ModelConstants.h"
#include "model/NumberText.h"
#include "model/Saturation.h"

namespace gentrans {

ShortCircuitScenario MakeShortCircuitScenario(const ParameterTable& table, const RunSettings& settings,
                                              double durationAfterShort) {
    ShortCircuitScenario scenario{table, settings};
    RunSettings& s = scenario.settings;
    s.operatingMode = OperatingMode::PowerSystem;
    s.sweepColumn.reset();
    s.initialState.reset();
    s.dataSet.reset();
    s.events.clear();  // the built-in collapse after ShortCircuitTime is the short
    s.duration = ShortCircuitTime + durationAfterShort;
    ParameterTable& t = scenario.table;
    t.setCell(16, 1, table.cell(3, 1));
    t.setCell(17, 1, table.cell(6, 1));
    t.setCell(22, 1, "0");
    t.setCell(52, 1, "0");
    {
        const ModelEvaluation plain(t, s);
        const ModelConstantsRecord& c = plain.constants();
        t.setCell(20, 1, FormatRoundTrip(c.J * 1e6));
        const double Lmd = plain.nonlinear() ? Ladr(c, 0.0) : c.Lad;
        const double excitation = (c.Iwn * c.cw) * c.ksi;
        // The comparisons are negated so that a NaN is refused too; Lmd and excitation are
        // divisors below.
        if (!(Lmd > 0) || !(c.Rf > 0) || !(excitation != 0) || !std::isfinite(excitation))
            throw AnalysisError("The short-circuit test needs a positive Lad and Rf and non-zero Iwn, cw and ksi");
        const double fieldCurrent = std::sqrt(3.0) / Lmd;
        t.setCell(51, 1, FormatRoundTrip(c.Rf * fieldCurrent * c.Ub / excitation));
    }
    const ModelEvaluation model(t, s);
    // This must come after the last setCell, since the start row belongs to the finished table.
    s.initialState = FindOperatingPoint(model).runStart;
    return scenario;
}

}  // namespace gentrans
