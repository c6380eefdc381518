#pragma once

#include <string>
#include <string_view>

namespace gentrans {

// A file written next to its target under a temporary name and renamed over the target only by
// commit(), so the old file survives any failure; without commit the temporary is removed.
// Every failure throws Error("Cannot create file <full path>").
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Flushes to disk, then renames over the target.
    void commit();

private:
    [[noreturn]] void fail();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

// Writes bytes through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The absolute form of a path, for messages.
std::string FullPath(const std::string& path);

}  // namespace gentrans
