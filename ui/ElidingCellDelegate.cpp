/*
 * Paints table cells so that a text too wide for its column ends in a drawn tag, and turns the
 * table's grid lines into handles for resizing columns. Painting and tooltips both go through
 * textWidth and CellIsCut, so the width rule stands in one place. The mouse side is an event
 * filter on the view's viewport: a press near a line stores the column, the pointer and the width,
 * later moves compute from these, and the release clears the column. Events it does not consume go
 * on to the base class.
 */
#include "ui/ElidingCellDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace gentrans {

namespace {

constexpr int EdgeReachPixels = 3;
constexpr int MinimumColumnWidth = 8;

}  // namespace

// Leaves three pixels on either side of the centred ellipsis: an advance of 10 gives a tag 16
// wide.
int ElisionMarkWidth(const QFontMetrics& metrics) { return metrics.horizontalAdvance(QChar(0x2026)) + 6; }

bool CellIsCut(const QString& text, const QFontMetrics& metrics, int textWidth) {
    return metrics.horizontalAdvance(text) > textWidth;
}

QString ShownCellText(const QString& text, const QFontMetrics& metrics, int textWidth) {
    if (!CellIsCut(text, metrics, textWidth)) return text;
    // One pixel between the text and the mark.
    const int room = textWidth - ElisionMarkWidth(metrics) - 1;
    // In a column narrower than the mark, room is negative; the loop then stops at the empty text
    // and the mark stands alone.
    QString kept = text;
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept) > room) kept.chop(1);
    return kept;
}

QString CellToolTip(const QString& text, const QFontMetrics& metrics, int textWidth) {
    return CellIsCut(text, metrics, textWidth) ? text : QString();
}

ElidingCellDelegate::ElidingCellDelegate(QTableView* view)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()) {
    view->setTextElideMode(Qt::ElideRight);
    // The filter sees the mouse before the viewport does; tracking delivers moves with no button
    // held, which the resize cursor needs.
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
}

int ElidingCellDelegate::textWidth(int cellWidth) const {
    // The style keeps this margin on either side of an item's text.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    return cellWidth - 2 * margin;
}

// Elided here and not in initStyleOption: the size hint, which fits a column to its texts,
// must see the whole text.
void ElidingCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const int width = textWidth(item.rect.width());
    // Asked before the text is shortened, since the shortened text would measure as fitting.
    const bool cut = CellIsCut(item.text, item.fontMetrics, width);
    item.text = ShownCellText(item.text, item.fontMetrics, width);
    // A right-aligned remainder would lie under the tag at the right edge.
    if (cut) item.displayAlignment = Qt::AlignLeft | (item.displayAlignment & Qt::AlignVertical_Mask);
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (!cut) return;
    const int margin = (item.rect.width() - width) / 2;
    const int markWidth = ElisionMarkWidth(item.fontMetrics);
    const int height = std::min(item.rect.height() - 2, item.fontMetrics.height() + 2);
    // QRect::right() is one less than the true edge, hence the +1. With a cell 80 wide at x = 0, a
    // margin of 3 and a tag of 16, the tag covers pixels 61 to 76; the text, at most 57 wide, ends
    // at 59.
    const QRect mark(item.rect.right() + 1 - margin - markWidth, item.rect.center().y() - height / 2, markWidth,
                     height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgb(ElisionMarkColour));
    painter->drawRoundedRect(mark, 2, 2);
    painter->setPen(Qt::white);
    painter->setFont(item.font);
    painter->drawText(mark, Qt::AlignCenter, QString(QChar(0x2026)));
    painter->restore();
}

bool ElidingCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        const QString text = index.data(Qt::DisplayRole).toString();
        QStringList parts;
        const QString cut = CellToolTip(text, option.fontMetrics, textWidth(option.rect.width()));
        if (!cut.isEmpty()) parts << cut;
        const QString meaning = index.data(Qt::ToolTipRole).toString();
        if (!meaning.isEmpty()) parts << meaning;
        const QString tip = parts.join(QLatin1Char('\n'));
        // An empty tip hides the one still shown from another cell; the event counts as handled
        // either way.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view, option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

int ElidingCellDelegate::columnEdgeAt(int x) const {
    const QHeaderView& header = *view_->horizontalHeader();
    const int column = header.logicalIndexAt(x);
    // A line belongs to the column on its left, but a pointer just right of it is already in the
    // next one. With column 0 ending at 100, x = 102 lies in column 1, and column 0 is tried first
    // and matches. Past the last column logicalIndexAt gives -1 and both candidates are skipped.
    for (int c : {column - 1, column}) {
        if (c < 0 || c >= header.count()) continue;
        const int edge = header.sectionViewportPosition(c) + header.sectionSize(c);
        if (std::abs(x - edge) <= EdgeReachPixels) return c;
    }
    return -1;
}

bool ElidingCellDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the pointer kept, not asked of the view: the viewport still has events while
    // the view is being destroyed.
    if (watched != viewport_) return QStyledItemDelegate::eventFilter(watched, event);
    QWidget& viewport = *viewport_;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int x = mouse->position().toPoint().x();
            const int column = mouse->button() == Qt::LeftButton ? columnEdgeAt(x) : -1;
            if (column < 0) break;
            resizedColumn_ = column;
            pressX_ = x;
            pressWidth_ = view_->columnWidth(column);
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int x = mouse->position().toPoint().x();
            if (resizedColumn_ >= 0) {
                // Computed from the press and not from the last move, so the clamping adds up no
                // error: pressed at 100 on a width of 80, x = 130 gives 110 and x = 10 gives the
                // minimum of 8.
                view_->setColumnWidth(resizedColumn_, std::max(pressWidth_ + x - pressX_, MinimumColumnWidth));
                return true;
            }
            if (columnEdgeAt(x) >= 0)
                viewport.setCursor(Qt::SplitHCursor);
            else
                viewport.unsetCursor();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (resizedColumn_ >= 0) {
                resizedColumn_ = -1;
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick: {
            // As on a header: a double click on the line fits the column to its texts.
            const int column = columnEdgeAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
            // The release of the first click has already ended its drag, so no column is held
            // here.
            if (column >= 0) {
                view_->resizeColumnToContents(column);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace gentrans
