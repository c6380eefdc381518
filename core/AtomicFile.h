#pragma once

#include <string>
#include <string_view>

#include "core/Error.h"

namespace gentrans {

// The one way the program writes a file (parameter files, CSV, metafiles, pictures). Saving
// never harms what was there:
// - A regular file (or a new name) is written as an unnamed temporary file in the target's
//   folder and linked into place by commit(), so the old file survives any failure and a crash
//   leaves nothing behind. Where the file system has no unnamed files, a hidden named temporary
//   is used instead and removed on failure and on SIGINT or SIGTERM.
// - A symbolic link is followed: its final target is replaced, the link stays a link.
// - A FIFO, a device or a descriptor of this process (/dev/stdout) is written in place, never
//   renamed over; a descriptor is written at its end.
// - A replaced file keeps its permission bits, and its owner and group where the user may set
//   them; a new file gets 0666 less the umask.
// Every failure throws CannotCreateFile(path); without commit() nothing is linked into place.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Flushes to disk and puts the file in place of the target.
    void commit();

private:
    [[noreturn]] void fail();
    void openTemporary(const std::string& folder);
    void linkIntoPlace();
    void discard();

    std::string message_;  // the path as the user gave it, for the message
    std::string target_;   // the final target, symbolic links followed
    std::string folder_;
    std::string temporary_;  // a named temporary while one exists
    int slot_ = -1;          // the named temporary's entry in the removal list of the signals
    int fd_ = -1;
    bool inPlace_ = false;
    bool unnamed_ = false;
};

// Writes bytes through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Error("Cannot create file <full path>"): the one message of a save that failed.
Error CannotCreateFile(const std::string& path);

// The absolute form of a path, for messages.
std::string FullPath(const std::string& path);

}  // namespace gentrans
