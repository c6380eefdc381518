#include <iostream>

#include "cli/BatchRunner.h"
#ifdef GENTRANS_CLI_CHARTS
#include "cli/plot/QtChartPlotter.h"
#endif

int main(int argc, char** argv) {
#ifdef GENTRANS_CLI_CHARTS
    return gentrans::RunCli(argc, argv, std::cout, std::cerr, gentrans::MakeQtChartPlotter);
#else
    return gentrans::RunCli(argc, argv, std::cout, std::cerr);
#endif
}
