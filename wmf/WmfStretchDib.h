#pragma once

#include "wmf/WmfRecordWriter.h"

#include <QImage>
#include <QRect>

namespace gentrans::wmf {

// Writes a META_STRETCHDIB record that copies the image into the destination rectangle as a
// 24-bit bottom-up DIB. The format has no alpha, so translucent pixels are mixed with white.
// The image is first reduced to the destination's size, and to at most MaxDibSide pixels a
// side, so a huge source cannot blow up the file. Empty images or destinations write nothing.
inline constexpr int MaxDibSide = 4096;
void writeStretchDib(WmfRecordWriter& out, const QImage& image, const QRect& destination);

}  // namespace gentrans::wmf
