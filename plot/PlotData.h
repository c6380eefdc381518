#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/RunColumns.h"
#include "model/InductanceCurves.h"
#include "model/ResultColumnsFormat.h"

namespace gentrans {

// The plotted result columns of one or more runs, in one of two forms:
//  - text: a header "run,time,NAME..." naming the columns by their chart series, then one line
//    per stored row; a new run number starts a new run. Numbers have a decimal point and read
//    back bit for bit.
//  - binary, as the batch runner hands them over (model/ResultColumnsFormat.h).
struct ResultCurves {
    std::vector<std::string> names;
    // Per run: column 0 the time, column c + 1 the values of names[c].
    std::vector<std::shared_ptr<const RunColumns>> runs;
};

// Either form, told apart by the first line. Throw Error "<file>: line N: <what is wrong>" (text),
// "<file>: run N: <what is wrong>" (binary), or "Cannot open file <file>".
ResultCurves ReadResultCurves(const std::filesystem::path& file);
// A header "x,Ladr,Laqr", then one point per line.
InductanceCurves ReadInductanceCurves(const std::filesystem::path& file);

}  // namespace gentrans
