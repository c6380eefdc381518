#include "model/Saturation.h"

namespace gentrans {

// Results must match to the last bit, so each line keeps its own order of operations: the
// slopes form their denominators as (c x^(n-1)) x + d, the characteristics as c x^n + d, which
// can round differently. Do not share them.

double Ladr(const ModelConstantsRecord& constants, double x) {
    const double x4 = ((x * x) * x) * x;
    const double denominator = 2.186 * x4 + 2.001;
    return (1.0 / denominator + 0.506) * constants.Lad;
}

double dLadr(const ModelConstantsRecord& constants, double x) {
    const double x3 = (x * x) * x;
    const double denominator = (2.186 * x3) * x + 2.001;
    return ((-constants.Lad * 2.186) * (4.0 * x3)) / denominator / denominator;
}

double Laqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return Ladr(constants, x);
    const double x3 = (x * x) * x;
    const double denominator = 7.038 * x3 + 1.831;
    return (1.0 / denominator + 0.463) * constants.Laq;
}

double dLaqr(const ModelConstantsRecord& constants, double x) {
    if (constants.dqSameNonlinearity) return dLadr(constants, x);
    const double x2 = x * x;
    const double denominator = (7.038 * x2) * x + 1.831;
    return ((-constants.Laq * 7.038) * (3.0 * x2)) / denominator / denominator;
}

}  // namespace gentrans
