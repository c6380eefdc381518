/*
 * Collects text in memory and writes it to a uniquely named file in blocks of about a megabyte;
 * the constructor creates the file, close() writes the rest, and the destructor deletes it.
 */
#include "cli/TemporaryFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "core/Error.h"

namespace gentrans {
namespace {

constexpr std::size_t BufferSize = 1 << 20;

}  // namespace

TemporaryFile::TemporaryFile(std::string_view stem, std::string_view suffix) {
    std::string name = (std::filesystem::temp_directory_path() / stem).string();
    name += "-XXXXXX";
    name += suffix;
    fd_ = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    // Taken after the call, as mkostemps replaces the X's in name with the random part.
    path_ = name;
    if (fd_ < 0) throw Error("Cannot create file " + name);
    buffer_.reserve(BufferSize);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void TemporaryFile::write(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= BufferSize) flush();
}

void TemporaryFile::close() {
    if (fd_ < 0) return;
    // Flushed while fd_ is still set, so that after a failed write the destructor still closes it.
    flush();
    const int fd = fd_;
    // Cleared first, so the destructor does not close the descriptor again when ::close fails.
    fd_ = -1;
    if (::close(fd) != 0) throw Error("Cannot create file " + path_.string());
}

void TemporaryFile::flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Error("Cannot create file " + path_.string());
        // One write may take just part of the text; the loop goes on with what is left.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

}  // namespace gentrans
