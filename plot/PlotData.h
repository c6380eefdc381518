#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "model/InductanceCurves.h"

namespace gentrans {

// The plotted result columns of one or more runs, as the batch runner hands them over: a header
// "run,time,NAME..." naming the columns by their chart series, then one line per stored row; a
// new run number starts a new run. Numbers have a decimal point and read back bit for bit.
struct ResultCurves {
    struct Run {
        std::vector<double> time;
        std::vector<std::vector<double>> values;  // values[c][row] for column c of names
    };
    std::vector<std::string> names;
    std::vector<Run> runs;
};

// Throw Error "<file>: line N: <what is wrong>", or "Cannot open file <file>".
ResultCurves ReadResultCurves(const std::filesystem::path& file);
// A header "x,Ladr,Laqr", then one point per line.
InductanceCurves ReadInductanceCurves(const std::filesystem::path& file);

}  // namespace gentrans
