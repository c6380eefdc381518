#pragma once

#include <string>
#include <string_view>

#include "model/ParameterTable.h"

namespace gentrans {

// The name of column `column` as scripts write it: its header without the blanks, the leading
// number ("37. LD1" -> "LD1"), the unit ("TI [s]" -> "TI") and the RLC headers' "=" ("  U=" -> "U").
// The reserved columns ("***") and columns without a header have no name: empty text.
std::string ParameterName(const ParameterTable& table, int column);

// The column whose name (or whole header text) is `name` among the table's shown columns, or -1.
int ParameterColumn(const ParameterTable& table, std::string_view name);

}  // namespace gentrans
