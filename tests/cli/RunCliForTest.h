#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/BatchRunner.h"

namespace gentrans::test {

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs gentrans-cli in process with the given arguments (the program name is added).
inline CliResult RunCliForTest(std::vector<std::string> arguments, const ChartPlotterFactory& makePlotter = {}) {
    arguments.insert(arguments.begin(), "gentrans-cli");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, makePlotter);
    return {status, out.str(), err.str()};
}

}  // namespace gentrans::test
