/*
 * Samples a characteristic at evenly stepped currents, calling f once per point with the same
 * constants.
 */
#include "ui/InductanceCurve.h"

namespace gentrans {

std::vector<QPointF> InductanceCurve(InductanceCharacteristic f, const ModelConstantsRecord& constants)
{
    std::vector<QPointF> points;
    for (double x = 0.0; x <= 3.05; x += 0.05)
        points.emplace_back(x, f(constants, x));
    return points;
}

}  // namespace gentrans
