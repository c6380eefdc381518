#pragma once

#include "core/Vector.h"
#include "model/Calculate.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The sudden three-phase short circuit at the terminals as a test bench makes it: the machine at
// no load and rated voltage, driven at rated speed, its field voltage held, then the terminals
// shorted. On the power system without series reactance the power system's failure after
// ShortCircuitTime is that short. The table is changed for the test only:
//   Us (16) = Un (3), fs (17) = fn (6)       rated voltage and speed
//   Tmr (22) = 0                             no load
//   J (20) times 10^6                        the drive holds the speed (the standard's assumption)
//   K (52) = 0                               the regulator off: beta = alfa = 0, full field ...
//   kF (51) = Rf If0 Ub / (Iwn cw ksi)       ... which is then the no-load field voltage Rf If0,
// If0 = sqrt(3) / Lmd(0) giving U = 1 with no stator current (Lmd(0) = Lad, or Ladr(0) saturated).
// The run starts at the run's own steady row of that table (FindOperatingPoint's runStart).
inline constexpr double ShortCircuitTime = 4.0;

struct ShortCircuitScenario {
    ParameterTable table;
    RunSettings settings;  // on the power system, one run, the start set
};

// Throws Error (AnalysisError) when the table cannot be prepared, has no field resistance or
// excitation factors, or has no operating point at no load.
ShortCircuitScenario MakeShortCircuitScenario(const ParameterTable& table, const RunSettings& settings,
                                              double durationAfterShort);

}  // namespace gentrans
