#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gentrans {

// How much a reader takes from a file before it gives up: files are read whole by people's
// choice, and /dev/zero, an endless or silent FIFO or a file of gigabytes must not hold the
// program.
struct ReadLimits {
    std::size_t maxBytes = std::size_t{64} << 20;
    int stallMilliseconds = 10000;  // the longest wait for the next byte of a pipe or device
};

// Reads a file from its start in pieces, never more than limits.maxBytes in all.
class BoundedFileReader {
public:
    enum class Status { Data, End, TooLarge, Stalled, Failed };

    // Throws Error("Cannot open file <full path>").
    BoundedFileReader(const std::string& path, ReadLimits limits);
    ~BoundedFileReader();
    BoundedFileReader(const BoundedFileReader&) = delete;
    BoundedFileReader& operator=(const BoundedFileReader&) = delete;

    // Data: piece holds the next bytes (valid until the next call). Otherwise piece is empty;
    // Failed is an error of the system (a folder, an I/O error).
    Status next(std::string_view& piece);

private:
    int fd_ = -1;
    ReadLimits limits_;
    std::size_t taken_ = 0;
    bool waitForData_ = false;
    std::vector<char> buffer_;
};

}  // namespace gentrans
