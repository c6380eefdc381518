#include "ui/ScreenFit.h"

#include <algorithm>

namespace gentrans {

QRect FittedClientRect(const QRect& client, const QMargins& frameMargins, const QRect& available) {
    if (available.isEmpty()) return client;
    QRect frame = client.marginsAdded(frameMargins);
    frame.setWidth(std::min(frame.width(), available.width()));
    frame.setHeight(std::min(frame.height(), available.height()));
    // Moved in from the right and bottom first, so the title bar wins where both cannot fit.
    frame.moveRight(std::min(frame.right(), available.right()));
    frame.moveBottom(std::min(frame.bottom(), available.bottom()));
    frame.moveLeft(std::max(frame.left(), available.left()));
    frame.moveTop(std::max(frame.top(), available.top()));
    return frame.marginsRemoved(frameMargins);
}

}  // namespace gentrans
