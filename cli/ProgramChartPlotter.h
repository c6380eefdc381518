#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>

#include "cli/BatchRunner.h"

namespace gentrans {

// The chart program of this installation: gentrans-plot next to the running program (a build
// tree), else in the installation's libexec folder beside its bin folder. Empty when neither
// has it, as in a build without the window layer.
std::filesystem::path LocatePlotProgram();

// Draws the charts with the chart program, so this program never loads Qt: the listed columns of
// every run go to a temporary file as the run finishes, the inductance curves to another, and the
// program is started once the command has succeeded. The program prints the message of a failure
// on its standard output, which ends the command with that message; anything it prints there on
// success goes to messages. Qt's own diagnostics reach standard error directly. Null when program
// is empty or not there.
std::unique_ptr<ChartPlotter> MakeProgramChartPlotter(const std::filesystem::path& program, std::ostream& messages);

}  // namespace gentrans
