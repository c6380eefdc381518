#pragma once

#include "charts/DataBounds.h"

class QCPAxis;

namespace gentrans {

// Sets axis to span bounds exactly. Empty bounds leave the axis as it is; a single value is
// centred in the axis' present width; a span the axis cannot show (beyond about 1e250 or
// narrower than about 1e-280) leaves it as it is too.
void fitAxis(QCPAxis& axis, const DataBounds& bounds);

}  // namespace gentrans
