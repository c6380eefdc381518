#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/BoundedFileReader.h"
#include "core/Error.h"
#include "core/ResultTable.h"
#include "model/ResultLayout.h"

namespace gentrans {

// A CSV that cannot serve as reference curves; what() names the line and column.
class ReferenceFileError : public Error {
public:
    using Error::Error;
};

// Reference curves: a time column and any of the 20 result variables, by name.
struct ReferenceCurves {
    std::vector<double> time;                 // strictly increasing
    std::vector<int> columns;                 // result columns, in the file's order (time excluded)
    std::vector<std::vector<double>> values;  // values[j][i]: column j at time i
};

// Text of a CSV: a header row of names ("time" and names of ResultColumnNames, exact case,
// blanks and double quotes around a field ignored), then one row of numbers per time point.
// The separator is the header's first ';' or tab, else ','; with ';' or tab a decimal comma is
// read as a point. Blank lines are skipped. Throws ReferenceFileError("<source>, line L, column
// C: …") for a missing time column, an unknown or repeated name, a row with another number of
// fields, a field that is not a finite number, and a time that does not increase.
ReferenceCurves ParseReferenceCsv(std::string_view text, const std::string& source);
// The same from a file, read within limits (64 MiB, 10 s without a byte from a pipe): throws
// ReferenceFileError naming the full path for a directory, a file that cannot be opened or
// read, one larger than the limit and a pipe that stalls. Every byte of the file (NUL, invalid
// UTF-8) reaches the parser and so the messages (Error::message()).
ReferenceCurves ReadReferenceCsv(const std::string& path, const ReadLimits& limits = {});

// Deviation of a run's variable from its reference curve over their common time span: the
// reference interpolated linearly onto the run's time points there.
struct Deviation {
    int column = 0;
    std::size_t points = 0;  // run time points in the common span (0: no overlap)
    double rmse = 0;         // sqrt(mean (run - reference)^2)
    double largest = 0;      // max |run - reference|
    double largestAt = 0;    // time of the largest deviation (s)
};
// Spans meet within 1e-9 of the longer one. Throws ReferenceFileError naming both spans when
// they do not meet at all.
std::vector<Deviation> CompareWithReference(const ResultTable& run, const ReferenceCurves& reference);

}  // namespace gentrans
