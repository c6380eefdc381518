#include "core/BoundedFileReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/AtomicFile.h"
#include "core/Error.h"

namespace gentrans {

BoundedFileReader::BoundedFileReader(const std::string& path, ReadLimits limits)
    : limits_(limits), buffer_(std::size_t{1} << 16) {
    // Not blocking: a FIFO without a writer must not hold the open, and every wait below is
    // bounded by poll.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw Error("Cannot open file " + FullPath(path));
    struct stat status {};
    waitForData_ = ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode);
}

BoundedFileReader::~BoundedFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

BoundedFileReader::Status BoundedFileReader::next(std::string_view& piece) {
    piece = {};
    if (taken_ >= limits_.maxBytes) return Status::TooLarge;
    const std::size_t wanted = std::min(buffer_.size(), limits_.maxBytes - taken_);
    for (;;) {
        // A FIFO reads as ended until its writer comes; poll waits for the writer and its data.
        if (waitForData_) {
            pollfd wait{fd_, POLLIN, 0};
            const int ready = ::poll(&wait, 1, limits_.stallMilliseconds);
            if (ready == 0) return Status::Stalled;
            if (ready < 0 && errno != EINTR) return Status::Failed;
        }
        const ssize_t got = ::read(fd_, buffer_.data(), wanted);
        if (got > 0) {
            taken_ += static_cast<std::size_t>(got);
            piece = std::string_view(buffer_.data(), static_cast<std::size_t>(got));
            return Status::Data;
        }
        if (got == 0) return Status::End;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Status::Failed;
        waitForData_ = true;
    }
}

}  // namespace gentrans
