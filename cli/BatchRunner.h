#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "cli/CliOptions.h"
#include "model/ParameterTable.h"
#include "model/SimulationState.h"

namespace gentrans {

// Draws the charts that --plot and --plot-inductances ask for, as the window would: the listed
// columns of every run as they finish, then the files once the command succeeded. Throws Error.
class ChartPlotter {
public:
    virtual ~ChartPlotter() = default;
    virtual void runFinished(const CliOptions& options, const ResultTable& results) = 0;
    virtual void finish(const CliOptions& options, SimulationState& state, ParameterTable& table) = 0;
};

// Makes the plotter when a command asks for a chart; returns null when this build cannot draw.
// What the plotter has to say besides a failure goes to messages.
using ChartPlotterFactory = std::function<std::unique_ptr<ChartPlotter>(std::ostream& messages)>;

// Runs the command that `options` describes: exit status 0 on success, 1 when the command fails
// (its message on err, no partial CSV, picture or parameter file written).
int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err,
             const ChartPlotterFactory& makePlotter = {});

// Parses arguments and runs; usage errors give status 2 with a one-line hint on err.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err, const ChartPlotterFactory& makePlotter = {});

}  // namespace gentrans
