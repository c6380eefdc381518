#pragma once

#include <exception>
#include <optional>
#include <string>

#include <QString>

#include "model/ParameterTable.h"

namespace gentrans {

// Where a failed command went wrong, as the message's second line says it, and the cell of the
// value row to select (-1 for none).
struct FailurePlace {
    QString description;
    int column = -1;
};

// A message as the window shows it: valid UTF-8 as text, control characters and bytes that are
// not UTF-8 as \xNN, so the bytes of a garbage file cannot upset the message box.
QString VisibleMessageText(const std::string& message);

// The column's name as the user knows it: the header without its number prefix ("37. LD1"
// gives "LD1"), blanks and a trailing "=".
QString ColumnName(const ParameterTable& table, int column);

// The value cell behind a failure of preparing or running the model: the first unreadable
// cell whose text the message quotes, or the swept column that cannot be varied. A cell that
// would be a number with a decimal comma in place of its point says so.
std::optional<FailurePlace> ValueCellOfFailure(const ParameterTable& table, const std::string& message);

// When a floating-point failure happened: "At t = 0,001 s, where alfa became infinite or not a
// number" for a fault part way through a run (the variable where the run knows it), "Before the
// first step (t = 0)" for one of the preparation or of forming the step; nothing for others.
std::optional<FailurePlace> FloatingPointFailurePlace(const std::exception& failure);

// The line of a parameter file behind a failure of reading it, from the message's
// " (line N)" tail; WithoutFileLine is the message without that tail.
std::optional<FailurePlace> FileLineOfFailure(const std::string& message, const QString& fileName);
std::string WithoutFileLine(const std::string& message);

}  // namespace gentrans
