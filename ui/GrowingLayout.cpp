#include "ui/GrowingLayout.h"

#include <algorithm>

#include <QEvent>
#include <QWidget>

namespace gentrans {

GrowingLayout::GrowingLayout(QWidget& surface, QSize storedSize)
    : QObject(&surface), surface_(surface), storedSize_(storedSize)
{
    surface.setMinimumSize(storedSize);
    surface.installEventFilter(this);
}

void GrowingLayout::add(QWidget* widget, int anchors)
{
    items_.push_back({widget, widget->geometry(), anchors});
}

void GrowingLayout::apply()
{
    const int dx = std::max(surface_.width() - storedSize_.width(), 0);
    const int dy = std::max(surface_.height() - storedSize_.height(), 0);
    for (const Item& item : items_) {
        // A size the layout does not manage may change at run time (the grid's height).
        QRect place(item.stored.topLeft(), item.widget->size());
        if (item.anchors & MovesRight)
            place.translate(dx, 0);
        if (item.anchors & MovesDown)
            place.translate(0, dy);
        if (item.anchors & GrowsWide)
            place.setWidth(item.stored.width() + dx);
        if (item.anchors & GrowsTall)
            place.setHeight(item.stored.height() + dy);
        if (item.widget->geometry() != place)
            item.widget->setGeometry(place);
    }
}

bool GrowingLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &surface_ && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

}  // namespace gentrans
