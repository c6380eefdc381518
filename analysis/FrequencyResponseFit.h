#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/FrequencyResponseData.h"
#include "analysis/StandardParameters.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The circuit of one axis fitted to a measured standstill frequency response: the inverse of
// StandstillFrequencyResponse. The fitted columns for a circuit of `order` rotor circuits:
//     d axis: Lad, Lsf, Rf, LD1, RD1, LD2, RD2 (as the order keeps them), and with sG measured
//             and order >= 2 also Lsf1, the mutual leakage of all rotor circuits;
//     q axis: Laq, LQ1, RQ1, LQ2, RQ2, LQ3, RQ3.
// The stator leakage Ls and the other mutual leakages are taken from the table: L(jw) gives only
// Ls + Lad, not how it splits, and without sG it cannot tell the field from a damper (the fit
// keeps the table's assignment, the nearest its start). Least squares on the relative complex
// error at each frequency, real and imaginary parts as two residuals,
//     r = (L_model(jw) - L_measured) / |L_measured|,   the same for sG,
// by Levenberg-Marquardt (Ceres, dense QR, one thread), starting from the table's values (a
// circuit the table lacks starts from the one before it); Lad, Laq and the resistances move in
// logarithms, the leakages in units of their start (at least 0.01). The Jacobian by central
// differences. At the solution sigma^2 = sum r^2 / (m - n), Cov = sigma^2 (J^T J)^-1, 95 %
// half-widths (Student's t), correlations.
struct FittedCircuitParameter {
    int column = 0;
    std::string name;
    double start = 0, value = 0, standardError = 0, halfWidth = 0;
};
struct FrequencyResponseFit {
    bool dAxis = true;
    int order = 0;
    bool fieldTransfer = false;  // sG entered the fit
    std::size_t frequencies = 0;
    std::vector<FittedCircuitParameter> parameters;
    std::vector<std::vector<double>> correlations;
    double rmsBefore = 0, rmsAfter = 0;  // of the relative errors
    std::size_t residualCount = 0;
    int iterations = 0;
    std::vector<std::string> notes;  // what the fit took from the table, a changed model type
    // Correlations above 0.95, a circuit that is not passive, a pole and a zero that cancel (a
    // rotor circuit the response does not show).
    std::vector<std::string> warnings;
    std::optional<AxisStandardParameters> standardParameters;  // exact, of the fitted circuit
};

// order 0: the table's model type (1 to 3). Throws AnalysisError for an order outside 1..3, q data
// with sG, fewer frequencies than the fit needs (residuals at least one more than parameters), a
// table the generator cannot be prepared from, a Jacobian of lower rank (parameters the data
// cannot tell apart: a lower order or a wider band), a failed solver. The table is not changed.
FrequencyResponseFit FitFrequencyResponse(const ParameterTable& table, const MeasuredFrequencyResponse& data,
                                          int order = 0);

// Writes the fitted values into the value row (FormatRoundTrip) and, when the order differs from
// the table's model type, the order into column 30 (which the other axis follows too).
void ApplyFrequencyResponseFit(ParameterTable& table, const FrequencyResponseFit& fit);

}  // namespace gentrans
