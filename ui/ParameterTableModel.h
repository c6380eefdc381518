#pragma once

#include <string>

#include <QAbstractTableModel>

#include "model/ParameterTable.h"

namespace gentrans {

// Shows a ParameterTable in a table view: row 0 (the headers) as a fixed, read-only first row,
// the rows below editable. A header's tooltip tells the parameter's meaning and unit. The commands change the table
// behind the model's back, so the view learns of counts and texts only through refresh().
class ParameterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ParameterTableModel(ParameterTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes over the table's current counts and texts; column widths of the view survive.
    void refresh();

    // Why the model cannot read the value in `column` (a text that is no number, a number
    // beyond the doubles, an empty cell), with where it is and what to do; empty for a good one.
    // Such a cell is shown marked, its reason as its tooltip.
    QString valueProblem(int column) const;

signals:
    // The user changed the text of a value cell; it held before.
    void edited(int column, int row, const std::string& before);

private:
    ParameterTable& table_;
    int rows_;
    int columns_;
};

}  // namespace gentrans
