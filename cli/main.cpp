/*
 * Runs the batch runner on the standard streams; the plot program is located only when the factory
 * is called.
 */
#include <iostream>

#include "cli/BatchRunner.h"
#include "cli/ProgramChartPlotter.h"

int main(int argc, char** argv) {
    return gentrans::RunCli(argc, argv, std::cout, std::cerr, [](std::ostream& messages) {
        return gentrans::MakeProgramChartPlotter(gentrans::LocatePlotProgram(), messages);
    });
}
