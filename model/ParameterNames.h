#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"
#include "model/ParameterTable.h"

namespace gentrans {

// The name of column `column` as scripts write it: its header without the blanks, the leading
// number ("37. LD1" -> "LD1"), the unit ("TI [s]" -> "TI") and the RLC headers' "=" ("  U=" -> "U").
// The reserved columns ("***") and columns without a header have no name: empty text.
std::string ParameterName(const ParameterTable& table, int column);

// The column whose name (or whole header text) is `name` among the table's shown columns, or -1.
int ParameterColumn(const ParameterTable& table, std::string_view name);

// A parameter that no shown column answers to; what() says which.
class UnknownParameter : public Error {
public:
    enum class Reason { Name, Number };
    UnknownParameter(Reason why, const std::string& message) : Error(message), reason(why) {}
    Reason reason;
};

// The column of a parameter as the command line and scripts name it, under one rule: text of
// digits alone is a column number, any other text a name or whole header (ParameterColumn); a
// number must be one of the shown columns, 0 to columnCount() - 1.
// Throws UnknownParameter: "No parameter is named '<name>'" or
// "Column <n> is not between 0 and <last>".
int FindParameter(const ParameterTable& table, std::string_view nameOrNumber);
int FindParameter(const ParameterTable& table, long long column);

}  // namespace gentrans
