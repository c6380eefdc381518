/*
 * Adapts the table to Qt's model interface while keeping its own copy of the row and column
 * counts. Reads and user edits go straight to the table, but rowCount and columnCount answer from
 * the copy until refresh compares it with the table and announces the difference. An edit through
 * setData emits dataChanged for the views and then edited with the old text. After a change made
 * to the table directly, refresh has to be called.
 */
#include "ui/ParameterTableModel.h"

#include <QGuiApplication>
#include <QPalette>

#include "ui/ParameterMeanings.h"

namespace gentrans {

namespace {
constexpr int HeaderRow = 0;
}

ParameterTableModel::ParameterTableModel(ParameterTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), rows_(table.rowCount()), columns_(table.columnCount()) {}

int ParameterTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ParameterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant ParameterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return QString::fromStdString(table_.cell(index.column(), index.row()));
        case Qt::ToolTipRole: {
            if (index.row() != HeaderRow) return {};
            const int c = index.column();
            // The layout is told from the header text itself, column by column. The bound is
            // tested first so that RlcHeaders is not indexed past its columns.
            const bool rlc = c < RlcColumnCount && table_.cell(c, HeaderRow) == RlcHeaders[static_cast<std::size_t>(c)];
            const QString meaning = ParameterMeaning(c, rlc);
            return meaning.isEmpty() ? QVariant() : QVariant(meaning);
        }
        case Qt::BackgroundRole:
            if (index.row() == HeaderRow) return QGuiApplication::palette().button();
            return {};
        default:
            return {};
    }
}

bool ParameterTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() == HeaderRow) return false;
    const std::string text = value.toString().toStdString();
    if (ControlCharacterAt(text) != std::string::npos) return false;
    const std::string before = table_.cell(index.column(), index.row());
    // Entering the same text counts as accepted but emits nothing, so no edit is reported.
    if (before == text) return true;
    table_.setCell(index.column(), index.row(), text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit edited(index.column(), index.row(), before);
    return true;
}

Qt::ItemFlags ParameterTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() != HeaderRow) flags |= Qt::ItemIsEditable;
    return flags;
}

void ParameterTableModel::refresh() {
    const int columns = table_.columnCount();
    if (columns > columns_) {
        // Qt wants the range of new columns, both ends included, announced before the count
        // changes: growing from 6 to 8 inserts 6 to 7, and shrinking back removes the same range.
        beginInsertColumns({}, columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    } else if (columns < columns_) {
        beginRemoveColumns({}, columns, columns_ - 1);
        columns_ = columns;
        endRemoveColumns();
    }
    const int rows = table_.rowCount();
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // Covers changed texts, which the counts do not show; without a row or a column there is no
    // valid corner index to name.
    if (rows_ > 0 && columns_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

}  // namespace gentrans
