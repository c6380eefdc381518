#pragma once

#include <string>

#include "core/BoundedFileReader.h"
#include "model/ParameterTable.h"

namespace gentrans {

// Writes the header and value rows: a count line pair, then a label line ("<header> =") and a
// value line per column, CR LF line ends; "  infinity" and "     zero" stand unchanged, every
// other value after five blanks. Written through the atomic file writer, so a failed save never
// destroys the old file. Throws Error("Cannot create file <path>").
void WriteParameterFile(const ParameterTable& table, const std::string& path);
// The text WriteParameterFile writes.
std::string ParameterFileText(const ParameterTable& table);

// Reads a parameter file into the value row (the header row is not touched); values that are
// number texts come back in the general 15-digit format. Accepts LF or CR LF. All or nothing:
// after any of these errors every cell and the column count are as they were:
//   "Cannot open file <path>", "Cannot read file <path>";
//   "'<line>' is not a valid integer value (line 2)" for the count line,
//   "'<line>' is not a valid column count (line 2)" above 1000 columns;
//   "Read beyond end of file (line N)" when the file ends before the pairs of its count;
//   "Line N, column K of <path>: a parameter text holds no control character, not \xNN";
//   "Line N of <path> does not end within 64 MiB", "No data from <path> for line N" (a pipe
//   silent for 10 s): the limits of ReadLimits.
void ReadParameterFile(ParameterTable& table, const std::string& path);
void ReadParameterFile(ParameterTable& table, const std::string& path, const ReadLimits& limits);

}  // namespace gentrans
