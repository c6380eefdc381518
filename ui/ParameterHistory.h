#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QUndoStack>

#include "model/ParameterTable.h"

namespace gentrans {

// The value row as an undo step restores it: its texts, its column count and where it came
// from. Headers and the check row are not kept: the commands rewrite them from the values.
struct ValueRowState {
    std::vector<std::string> values;  // every column ever written, shown or hidden
    int columnCount = 0;
    QString sourceName;
    bool edited = false;
};

// Undo and redo of what changes the value row on the user's behalf: cell edits, data set loads,
// parameter file reads and values written by analysis commands. A command's change is recorded
// after it has happened, so a failed command records nothing. Calculate's own rewriting of the
// swept cell is not a user's change and is not recorded.
class ParameterHistory {
public:
    // Reads the source and the edited mark; restores them together with the table.
    using SourceReader = std::function<void(QString& name, bool& edited)>;
    using SourceWriter = std::function<void(const QString& name, bool edited)>;

    ParameterHistory(ParameterTable& table, SourceReader readSource, SourceWriter writeSource,
                     std::function<void()> refresh);

    // Runs change and records it under text ("Load data set 2") if it changed the value row,
    // its count or its source. A change that throws records nothing and is rethrown.
    void record(const QString& text, const std::function<void()>& change);
    // A cell already edited by the user: it held before.
    void recordCellEdit(int column, const std::string& before, bool editedBefore);

    QUndoStack& stack() { return stack_; }

private:
    class Step;

    ValueRowState capture() const;
    void restore(const ValueRowState& state);

    ParameterTable& table_;
    SourceReader readSource_;
    SourceWriter writeSource_;
    std::function<void()> refresh_;
    QUndoStack stack_;
};

}  // namespace gentrans
