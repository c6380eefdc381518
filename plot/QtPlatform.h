#pragma once

#include <string>
#include <vector>

namespace gentrans {

// Qt's own arguments for a program that only draws into files: always Qt's offscreen platform,
// asked for by argument (which Qt puts before QT_QPA_PLATFORM). Drawing into a file needs no
// display, and a display that is named but not there (DISPLAY of an ssh session that has ended)
// would end the program before it draws anything.
std::vector<std::string> QtArgumentsForDrawing(const std::string& programName);

}  // namespace gentrans
