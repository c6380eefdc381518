#pragma once

#include <cstddef>

namespace gentrans {

// Uninitialised doubles for large data: result tables and the columns a chart draws from. A large
// block is taken straight from the system in 2 MiB pages where it offers them (Linux with
// transparent huge pages on request): touching a fresh 4 KiB page costs one fault each, which
// on a virtual machine can reach 3 ms per megabyte; a huge page costs one fault for 2 MiB.
// Small blocks, and systems without huge pages, use the ordinary heap.
class LargeBlock {
public:
    LargeBlock() = default;
    // count doubles; throws std::bad_alloc when they cannot be had.
    explicit LargeBlock(std::size_t count);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release() noexcept;

    double* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;  // set when the block is mapped, else data_ came from new[]
    std::size_t mappedBytes_ = 0;
};

}  // namespace gentrans
