/*
 * Records changes of the value row as pairs of whole snapshots on a QUndoStack. capture takes a
 * snapshot from the table and the source reader; record takes one on each side of a change, while
 * recordCellEdit rebuilds the earlier one from the cell's old text. Undo and redo pass a snapshot
 * to restore, which writes the table, then the source, then calls refresh_.
 */
#include "ui/ParameterHistory.h"

#include <algorithm>

#include <QUndoCommand>

namespace gentrans {

namespace {

bool sameState(const ValueRowState& a, const ValueRowState& b) {
    return a.values == b.values && a.columnCount == b.columnCount && a.sourceName == b.sourceName &&
           a.edited == b.edited;
}

}  // namespace

// One step: both states are whole, so undo and redo need no knowledge of what happened between.
class ParameterHistory::Step : public QUndoCommand {
public:
    Step(ParameterHistory& history, const QString& text, ValueRowState before, ValueRowState after)
        : QUndoCommand(text), history_(history), before_(std::move(before)), after_(std::move(after)) {}

    void undo() override { history_.restore(before_); }
    // The first redo comes from push(), after the change has already happened.
    void redo() override {
        if (done_) history_.restore(after_);
        done_ = true;
    }

private:
    ParameterHistory& history_;
    ValueRowState before_;
    ValueRowState after_;
    bool done_ = false;
};

ParameterHistory::ParameterHistory(ParameterTable& table, SourceReader readSource, SourceWriter writeSource,
                                   std::function<void()> refresh)
    : table_(table),
      readSource_(std::move(readSource)),
      writeSource_(std::move(writeSource)),
      refresh_(std::move(refresh)) {}

ValueRowState ParameterHistory::capture() const {
    ValueRowState state;
    // Hidden columns count too: with 6 columns shown, all GeneratorColumnCount cells are still
    // saved, so undo also brings back texts that a narrower layout hides.
    const int columns = std::max(table_.columnCount(), GeneratorColumnCount);
    state.values.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) state.values.push_back(table_.cell(c, 1));
    state.columnCount = table_.columnCount();
    readSource_(state.sourceName, state.edited);
    return state;
}

void ParameterHistory::restore(const ValueRowState& state) {
    table_.setColumnCount(state.columnCount);
    for (std::size_t c = 0; c < state.values.size(); ++c) {
        if (table_.cell(static_cast<int>(c), 1) != state.values[c])
            table_.setCell(static_cast<int>(c), 1, state.values[c]);
    }
    writeSource_(state.sourceName, state.edited);
    // Runs last, so that whatever it updates finds the cells and the source both restored.
    refresh_();
}

void ParameterHistory::record(const QString& text, const std::function<void()>& change) {
    ValueRowState before = capture();
    change();
    ValueRowState after = capture();
    // push calls redo at once, which done_ turns into a no-op, and the stack takes ownership of
    // the step. If change throws, this line is not reached.
    if (!sameState(before, after)) stack_.push(new Step(*this, text, std::move(before), std::move(after)));
}

void ParameterHistory::recordCellEdit(int column, const std::string& before, bool editedBefore) {
    ValueRowState after = capture();
    // The edit is already in the table, so the earlier state is the present one with this cell's
    // text and the edited mark put back.
    ValueRowState earlier = after;
    if (column >= 0 && static_cast<std::size_t>(column) < earlier.values.size())
        earlier.values[static_cast<std::size_t>(column)] = before;
    earlier.edited = editedBefore;
    stack_.push(new Step(*this, QStringLiteral("Edit %1").arg(column), std::move(earlier), std::move(after)));
}

}  // namespace gentrans
