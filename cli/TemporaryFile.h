#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gentrans {

// A new file of this process's own in the temporary folder (TMPDIR, else /tmp), readable only by
// its owner, removed when the object goes. Writes are buffered; close() reports what the buffer
// could not write. Throws Error "Cannot create file <path>".
class TemporaryFile {
public:
    // The name is stem, a random part and suffix.
    TemporaryFile(std::string_view stem, std::string_view suffix);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(std::string_view text);
    void close();

private:
    void flush();

    std::filesystem::path path_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace gentrans
