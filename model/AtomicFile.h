#pragma once

#include <string>
#include <string_view>

namespace gentrans {

// Writes bytes to a temporary file in the target's folder, flushes it to disk and renames it
// over the target, so the old file survives any failure. Throws Error("Cannot create file
// <full path>") when the file cannot be created or written.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The absolute form of a path, for messages.
std::string FullPath(const std::string& path);

}  // namespace gentrans
