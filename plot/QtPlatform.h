#pragma once

#include <string>
#include <vector>

namespace gentrans {

// Qt's own arguments for a program that only draws into files. A platform the user chose
// (QT_QPA_PLATFORM) stands; without one and without a display to open, the offscreen platform,
// asked for by argument, so charts can be drawn over ssh or in a batch job. Pass the values of
// QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (null when unset).
std::vector<std::string> QtArgumentsForDrawing(const std::string& programName, const char* platformVariable,
                                               const char* display, const char* waylandDisplay);

}  // namespace gentrans
