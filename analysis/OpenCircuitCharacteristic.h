#pragma once

#include <string>
#include <vector>

namespace gentrans {

class ModelEvaluation;

// The open-circuit characteristic U(If) of a prepared generator: no stator current, rated speed.
// Then uq = Lmd(0) If and U = uq / sqrt(3), with Lmd(0) = Lad (linear model) or
// Ladr(0) = Lad (0.506 + 1/2.001) (saturated model): this model saturates with the stator current
// of the axis, not with the field current, so its no-load curve is a straight line and
// S(1.0) = S(1.2) = Lad / Lmd(0) - 1 against the air-gap line of the unsaturated Lad (0 for the
// linear model, -0.0057 for the saturated one). The one table column that shapes it is Lad (31).
struct OpenCircuitPoint {
    double If = 0, U = 0;
};
struct OpenCircuitCharacteristic {
    std::vector<OpenCircuitPoint> points;  // If from 0 to the field current of U = 1.2
    double S10 = 0, S12 = 0;               // saturation factors If(U) / If_airgap(U) - 1
    double magnetisingInductance = 0;      // Lmd(0), the slope's inductance
};
OpenCircuitCharacteristic ModelOpenCircuitCharacteristic(const ModelEvaluation& model, int count = 25);

// Lad fitted to measured points (If, U): least squares through the origin, U = k If, then
// Lad = sqrt(3) k / (Lmd(0)/Lad). Throws AnalysisError naming the point for fewer than two points,
// a negative If or U, and If or U that does not increase from point to point.
struct OpenCircuitFit {
    double Lad = 0;
    double residual = 0;  // rms of U - k If over the points
};
OpenCircuitFit FitOpenCircuitPoints(const ModelEvaluation& model, const std::vector<OpenCircuitPoint>& points);

// Points from a CSV text of lines "If,U" (an optional header line, blank lines ignored).
// Throws AnalysisError("<source>, line N: ...").
std::vector<OpenCircuitPoint> ParseOpenCircuitPoints(const std::string& text, const std::string& source);
// The same from a file, read within the bounded reader's limits; throws AnalysisError
// ("Cannot read file <path>", "<path> is too large or stalls") or Error.
std::vector<OpenCircuitPoint> ReadOpenCircuitPoints(const std::string& path);

}  // namespace gentrans
