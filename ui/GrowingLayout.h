#pragma once

#include <vector>

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace gentrans {

// The stored pixel layout of a surface, kept exactly at its stored size and stretched when the
// surface is larger: each widget added moves right or down by the extra width or height, or
// grows by it; a size it does not grow is left as the program last set it. The surface never
// gets smaller than its stored size (its parent scrolls).
class GrowingLayout : public QObject {
    Q_OBJECT
public:
    enum Anchor {
        Stays = 0,
        MovesRight = 1,
        MovesDown = 2,
        GrowsWide = 4,
        GrowsTall = 8,
    };

    GrowingLayout(QWidget& surface, QSize storedSize);

    // Takes the widget's present geometry as its stored place.
    void add(QWidget* widget, int anchors);
    // Room made below stored row y (a control above it grew taller than stored): every widget
    // of the surface itself stored at or below y moves down by height, and the surface's least size grows by it, so
    // no control covers another; 0 takes the room away.
    void setInsertedHeight(int y, int height);
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* widget;
        QRect stored;
        int anchors;
    };

    QWidget& surface_;
    QSize storedSize_;
    std::vector<Item> items_;
    int insertedAt_ = 0;
    int insertedHeight_ = 0;
};

}  // namespace gentrans
