#pragma once

#include <optional>

#include "core/ResultTable.h"

namespace gentrans {

// Pole slip: the rotor angle delta (result column 10) leaving the band of pi around its value
// before the disturbance. The value before is that of the last stored row at or before
// `disturbanceTime` (the first event's time; the first row if none is that early); the slip is
// the first later row with |delta - delta_before| > pi: the rotor has then swung past the point
// where the electrical torque reverses, and will not come back to its old position in step.
// Returns that row's time, or nothing for a run that keeps in step (or a table that is not a
// generator's, or is empty).
std::optional<double> FirstPoleSlip(const ResultTable& results, double disturbanceTime);

}  // namespace gentrans
