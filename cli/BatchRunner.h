#pragma once

#include <functional>
#include <iosfwd>

#include "cli/CliOptions.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"

namespace gentrans {

// Draws the charts that --plot and --plot-inductances ask for, after the run; throws Error.
using ChartPlotter = std::function<void(const CliOptions&, SimulationState&, ParameterTable&)>;

// Runs the command that `options` describes: exit status 0 on success, 1 when the command fails
// (its message on err, no partial CSV or parameter file written).
int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err, const ChartPlotter& plotter = {});

// Parses arguments and runs; usage errors give status 2 with a one-line hint on err.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const ChartPlotter& plotter = {});

}  // namespace gentrans
