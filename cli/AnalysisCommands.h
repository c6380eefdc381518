#pragma once

#include <iosfwd>
#include <string>

#include "analysis/AnalysisReport.h"
#include "analysis/Comparison.h"
#include "analysis/OperatingPoint.h"
#include "analysis/SmallSignal.h"
#include "analysis/StandardParameters.h"
#include "cli/CliOptions.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The analysis commands of the batch runner: they prepare the model from the table and the
// options and print (or, with --csv, write) a table; no run is made. Throw Error.
void RunMachineParameters(const CliOptions& options, const ParameterTable& table, std::ostream& out);
void RunOperatingPoint(const CliOptions& options, const ParameterTable& table, std::ostream& out);
// With --locus a value without modes is a row with its message, and is named on err.
void RunModes(const CliOptions& options, const ParameterTable& table, std::ostream& out, std::ostream& err);

// The comparison table of a run against reference curves.
void PrintComparison(const std::string& source, const ResultTable& run, const ReferenceCurves& reference,
                     std::ostream& out);

}  // namespace gentrans
