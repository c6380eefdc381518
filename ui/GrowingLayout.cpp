/*
 * Moves and stretches the widgets of a surface as it grows beyond its stored size. add() records
 * each widget's current geometry as its stored place, so it must be called while the widget still
 * sits there. apply() then computes from the stored places, so repeated resizing does not add up
 * shifts.
 */
#include "ui/GrowingLayout.h"

#include <algorithm>

#include <QEvent>
#include <QWidget>

namespace gentrans {

GrowingLayout::GrowingLayout(QWidget& surface, QSize storedSize)
    : QObject(&surface), surface_(surface), storedSize_(storedSize) {
    surface.setMinimumSize(storedSize);
    surface.installEventFilter(this);
}

void GrowingLayout::add(QWidget* widget, int anchors) { items_.push_back({widget, widget->geometry(), anchors}); }

void GrowingLayout::setInsertedHeight(int y, int height) {
    height = std::max(height, 0);
    if (y == insertedAt_ && height == insertedHeight_) return;
    insertedAt_ = y;
    insertedHeight_ = height;
    // The minimum grows along, so the inserted strip does not squeeze the widgets below it.
    surface_.setMinimumSize(storedSize_ + QSize(0, height));
    apply();
}

void GrowingLayout::apply() {
    const int dx = std::max(surface_.width() - storedSize_.width(), 0);
    // Inserted height is not spare room: stored 800x600, surface 900x700 and 40 inserted give dx
    // 100 and dy 60.
    const int dy = std::max(surface_.height() - storedSize_.height() - insertedHeight_, 0);
    for (const Item& item : items_) {
        // A size the layout does not manage may change at run time (the grid's height).
        QRect place(item.stored.topLeft(), item.widget->size());
        // Rows are the surface's: a widget inside a page keeps its place in the page.
        if (insertedHeight_ > 0 && item.stored.top() >= insertedAt_ && item.widget->parentWidget() == &surface_)
            place.translate(0, insertedHeight_);
        if (item.anchors & MovesRight) place.translate(dx, 0);
        if (item.anchors & MovesDown) place.translate(0, dy);
        if (item.anchors & GrowsWide) place.setWidth(item.stored.width() + dx);
        if (item.anchors & GrowsTall) place.setHeight(item.stored.height() + dy);
        if (item.widget->geometry() != place) item.widget->setGeometry(place);
    }
}

bool GrowingLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &surface_ && event->type() == QEvent::Resize) apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace gentrans
