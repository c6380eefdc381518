/*
 * Tabulates Ladr and Laqr over one shared grid of x, either from given constants or straight after
 * preparing a model.
 */
#include "model/InductanceCurves.h"

#include "core/FloatingPoint.h"
#include "model/Saturation.h"

namespace gentrans {

InductanceCurves ComputeInductanceCurves(const ModelConstantsRecord& constants) {
    InductanceCurves curves;
    // Drops flags left by earlier work, so the test after both loops reports their faults only.
    ClearFloatingPointFlags();
    for (double x = 0.0; x <= 3.05; x = x + 0.05) {
        curves.x.push_back(x);
        curves.ladr.push_back(Ladr(constants, x));
    }
    // Repeats the additions of the first loop exactly, so laqr[i] belongs to x[i].
    for (double x = 0.0; x <= 3.05; x = x + 0.05) curves.laqr.push_back(Laqr(constants, x));
    ThrowOnFloatingPointFault();
    return curves;
}

InductanceCurves ShowInductances(PreparedModel& state, ParameterTable& table, const PreparationOptions& options) {
    PrepareModel(state, table, options);
    return ComputeInductanceCurves(state.ModelConstants);
}

}  // namespace gentrans
