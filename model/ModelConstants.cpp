#include "model/ModelConstants.h"

#include <cmath>
#include <limits>

#include "core/Error.h"
#include "core/FloatingPoint.h"

namespace gentrans {

int TruncateModelType(double value) {
    const double truncated = std::trunc(value);
    // The conversion to int of a value it cannot hold is an invalid operation, like any other.
    if (!(truncated >= static_cast<double>(std::numeric_limits<int>::min()) &&
          truncated <= static_cast<double>(std::numeric_limits<int>::max())))
        throw FloatingPointError("Invalid floating point operation");
    return static_cast<int>(truncated);
}

void SetOperatingOptions(ModelConstantsRecord& constants, bool separateWork) { constants.separateWork = separateWork; }

void SetTransformer(ModelConstantsRecord& constants, const Vector& parameterValues, bool transformer) {
    constants.Lt = 0.0;
    if (!transformer) return;
    const double Lt = parameterValues[58];
    if (!(Lt >= 0.0) || !std::isfinite(Lt))
        throw Error("Parameter 58 (Xtraf_r [-]) is the transformer's reactance and must be 0 or more, not " +
                    std::to_string(Lt));
    constants.Lt = Lt;
}

void SetMagneticConstants(ModelConstantsRecord& constants, const Vector& parameterValues) {
    constants.modelType = TruncateModelType(parameterValues[30]);
    constants.Lad = parameterValues[31];
    constants.Laq = parameterValues[32];
    constants.Ls = parameterValues[33];
}

void SetRemainingConstants(ModelConstantsRecord& constants, const Vector& pv) {
    ModelConstantsRecord& c = constants;
    // A fault ends the preparation right after the field that raised it, so every computed
    // field is followed by a flag test and the later fields keep their old values.
    ClearFloatingPointFlags();
    c.Pn = pv[2];
    c.Un = pv[3];
    c.In = pv[4];
    c.fn = pv[6];
    c.omegaN = TwoPi * c.fn;
    ThrowOnFloatingPointFault();
    c.Us = pv[16];
    c.fs = pv[17];
    c.omegaS = TwoPi * c.fs;
    ThrowOnFloatingPointFault();
    c.p = pv[7];
    c.torqueBase = (c.p * c.Pn) / c.omegaN;
    ThrowOnFloatingPointFault();
    c.Iwn = pv[11];
    c.cw = pv[14];
    c.ksi = pv[15];
    c.kF = pv[51];
    c.J = pv[20];
    c.D = pv[21];
    c.Tmr = pv[22];
    c.b = pv[18];
    c.R = pv[34];
    c.Rf = pv[36];
    c.RD1 = pv[38];
    c.RD2 = pv[41];
    c.RQ1 = pv[44];
    c.RQ2 = pv[47];
    c.RQ3 = pv[50];
    c.Tw1 = pv[55];
    c.Tw2 = pv[56];
    c.Ug_zad_r = pv[57];
    c.K = pv[52];
    c.TI = pv[53];
    c.Ub = c.Un / Sqrt3;
    ThrowOnFloatingPointFault();
    c.Ib = c.In;
    c.psiB = c.Ub / c.omegaN;
    ThrowOnFloatingPointFault();
}

}  // namespace gentrans
