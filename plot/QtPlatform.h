#pragma once

#include <string>
#include <vector>

namespace gentrans {

// Qt's own arguments for a program that only draws into files: always Qt's offscreen platform,
// asked for by argument (which Qt puts before QT_QPA_PLATFORM). Drawing into a file needs no
// display, and a display that is named but not there (DISPLAY of an ssh session that has ended)
// would end the program before it draws anything.
std::vector<std::string> QtArgumentsForDrawing(const std::string& programName);

// Drops Qt's notices about its runtime folder (XDG_RUNTIME_DIR unset, as under a batch job): the
// program keeps no files there, and the batch runner passes this program's standard error on.
// Every other message goes where it went.
void SilenceRuntimeFolderNotices();

}  // namespace gentrans
