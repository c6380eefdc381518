#pragma once

#include <vector>

#include <QPointF>

#include "model/ModelConstants.h"

namespace gentrans {

using InductanceCharacteristic = double (*)(const ModelConstantsRecord&, double);

// The points (x, f(x)) of a saturation characteristic over the stator current 0 to 3.05. x grows
// by repeated addition of 0.05; the 61st sum lies just below 3.05, so there are 62 points.
std::vector<QPointF> InductanceCurve(InductanceCharacteristic f, const ModelConstantsRecord& constants);

}  // namespace gentrans
