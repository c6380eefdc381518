/*
 * Replaces a file as a whole: the constructor creates a hidden temporary beside the target,
 * write() appends to it, and commit() renames it into place. The descriptor and the temporary's
 * name tell the destructor what is left to close and remove. Bytes can be written only until
 * commit().
 */
#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/Error.h"

namespace gentrans {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part: of 10 bytes offered and 4 taken, the last 6 go round again.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string FullPath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(FullPath(path)) {
    const std::filesystem::path target(target_);
    if (target.filename().empty()) fail();

    // rename works only within one file system, so the temporary goes into the target's directory.
    std::string hiddenName(1, '.');
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hiddenName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) fail();
    temporary_ = name.data();

    // mkstemp creates 0600; a saved file gets the usual permissions, or keeps the old file's.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        // The mask can be read only by setting it, so it is put back at once; 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0 || !writeAll(fd_, bytes)) fail();
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) fail();
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // Reset even when close failed, so the destructor does not close the same number again.
    fd_ = -1;
    if (!synced || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) fail();
    // Still set when the rename fails, so that the destructor removes the temporary.
    temporary_.clear();
}

void AtomicFileWriter::fail() { throw Error("Cannot create file " + target_); }

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace gentrans
