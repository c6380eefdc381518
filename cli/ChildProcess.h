#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace gentrans {

struct ProgramResult {
    int status = 0;      // the program's exit status
    std::string output;  // what it wrote to standard output
};

// Runs program with the given arguments and waits for it: no shell, the environment, working
// folder and standard error of this process, standard input from /dev/null, standard output
// collected. Throws Error when the program cannot be started or does not exit by itself (a signal
// ended it).
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace gentrans
