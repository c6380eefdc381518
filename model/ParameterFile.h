#pragma once

#include <string>

#include "model/ParameterTable.h"

namespace gentrans {

// Writes the header and value rows: a count line pair, then a label line ("<header> =") and a
// value line per column, CR LF line ends. The file is written next to the target and moved
// over it only when complete, so a failed save never destroys the old file.
// Throws Error("Cannot create file <path>").
void WriteParameterFile(const ParameterTable& table, const std::string& path);

// Reads a parameter file into the value row (the header row is not touched); values that are
// number texts come back in the general 15-digit format. Accepts LF or CR LF.
// Throws Error("Cannot open file <path>"), Error("'<line>' is not a valid integer value") for
// the count line, Error("'<line>' is not a valid column count") above 1000 columns; the table
// is unchanged after any of these.
void ReadParameterFile(ParameterTable& table, const std::string& path);

}  // namespace gentrans
