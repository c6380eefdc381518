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

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string full = FullPath(path);
    const Error cannotCreate("Cannot create file " + full);
    const std::filesystem::path target(full);
    if (target.filename().empty()) throw cannotCreate;

    std::string hiddenName(1, '.');
    hiddenName += target.filename().string();
    hiddenName += ".XXXXXX";
    const std::string pattern = (target.parent_path() / hiddenName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw cannotCreate;

    // mkstemp creates 0600; a saved file gets the usual permissions, or keeps the old file's.
    struct stat old {};
    if (::stat(full.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || std::rename(name.data(), full.c_str()) != 0) {
        ::unlink(name.data());
        throw cannotCreate;
    }
}

}  // namespace gentrans
