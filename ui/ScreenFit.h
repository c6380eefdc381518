#pragma once

#include <QMargins>
#include <QRect>

namespace gentrans {

// Where a window goes so that all of it, title bar and frame included, lies in the screen's
// available area: the client rectangle is shrunk to what the area can hold (the window's
// surface scrolls below its stored size) and moved in as little as needed. frameMargins are
// the window manager's frame around the client area (zero before the window is first shown).
// An empty area leaves the client rectangle as it is.
QRect FittedClientRect(const QRect& client, const QMargins& frameMargins, const QRect& available);

}  // namespace gentrans
