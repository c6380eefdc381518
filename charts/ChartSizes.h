#pragma once

#include <algorithm>

#include <QSize>

namespace gentrans {

// Client sizes of the window's charts in its stored layout; the batch runner draws at these.
inline constexpr QSize ResultChartSize(913, 561);
inline constexpr QSize InductanceChartSize(889, 569);

// The picture of a chart whose client area is clientSize: one pixel less each way, at least 1.
constexpr QSize ExportPictureSize(QSize clientSize) {
    return {std::max(clientSize.width() - 1, 1), std::max(clientSize.height() - 1, 1)};
}

}  // namespace gentrans
