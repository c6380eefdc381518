#pragma once

#include <string>
#include <vector>

#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "analysis/StandardParameters.h"

namespace gentrans {

// Texts of the analysis results for people (aligned columns, 6 significant digits) or, with
// csv, for programs (shortest round-trip numbers). Point decimals, locale-free.
std::string MachineParametersText(const MachineStandardParameters& parameters, bool csv);
std::string OperatingPointText(const OperatingPoint& point, const std::vector<int>& activeStates);
std::string ModesText(const SmallSignalModel& linear, bool csv);

// "warning: the operating point is unstable (largest real part … 1/s); the run starts there
// and leaves it", for a run started from an unstable point.
std::string UnstableStartWarning(const OperatingPoint& point);

// The number formats of these texts, for tables built alongside them.
std::string ReportNumber(double value);
std::string ReportShortest(double value);
std::string ReportPadded(std::string text, std::size_t width);

}  // namespace gentrans
