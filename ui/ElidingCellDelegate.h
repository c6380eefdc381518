#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QFontMetrics;
class QTableView;

namespace gentrans {

// A cut cell ends in a mark of its own: a white "…" on a red tag, which no one can take for a
// digit or a decimal point. A number cut without a sign would read as another number.
int ElisionMarkWidth(const QFontMetrics& metrics);
// The start of the text that a cell of the given text width shows: the whole text when it
// fits, else as much as leaves room for the mark.
QString ShownCellText(const QString& text, const QFontMetrics& metrics, int textWidth);
// Whether the cell shows the mark.
bool CellIsCut(const QString& text, const QFontMetrics& metrics, int textWidth);
inline constexpr QRgb ElisionMarkColour = 0xffc0392b;
// The tooltip of such a cell: the whole text when it does not fit, else nothing.
QString CellToolTip(const QString& text, const QFontMetrics& metrics, int textWidth);

// Draws the parameter grid's cells, a cut one with the elision mark, and gives a cut cell its
// whole text as a tooltip, above the model's own tooltip (a header's meaning). Also lets the user widen a column by
// dragging its right grid line, as the grid has no header to drag.
class ElidingCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ElidingCellDelegate(QTableView* view);

    // The width a cell's text has inside a cell of the given width.
    int textWidth(int cellWidth) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The column whose right grid line lies within reach of x, or -1.
    int columnEdgeAt(int x) const;

    QTableView* view_;
    QWidget* viewport_;
    int resizedColumn_ = -1;
    int pressX_ = 0;
    int pressWidth_ = 0;
};

}  // namespace gentrans
