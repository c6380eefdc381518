#include "core/LargeBlock.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace gentrans {
namespace {

constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
// Below this a block would waste much of its last huge page.
constexpr std::size_t MappedFromBytes = 2 * HugePageBytes;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// The mapping released last, kept for the next block of the same length: run after run of the
// same size (a benchmark, a study, the window's next click) reuses pages already touched instead
// of faulting fresh ones in, as the heap does for its own blocks. At most one is kept.
struct SpareMapping {
    void* address = nullptr;
    std::size_t bytes = 0;
};
std::mutex spareMutex;
SpareMapping spare;

void* takeSpare(std::size_t bytes) {
    std::lock_guard lock(spareMutex);
    if (spare.address == nullptr || spare.bytes != bytes) return nullptr;
    return std::exchange(spare, {}).address;
}

void keepSpare(void* address, std::size_t bytes) {
    SpareMapping dropped;
    {
        std::lock_guard lock(spareMutex);
        dropped = std::exchange(spare, {address, bytes});
    }
    if (dropped.address != nullptr) ::munmap(dropped.address, dropped.bytes);
}
#endif

}  // namespace

LargeBlock::LargeBlock(std::size_t count) : size_(count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(double) - 2 * HugePageBytes) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(double);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= MappedFromBytes) {
        const std::size_t length = roundUp(bytes, HugePageBytes);
        if (void* reused = takeSpare(length)) {
            mapping_ = reused;
            mappedBytes_ = length;
            data_ = static_cast<double*>(mapping_);
            return;
        }
        // Map one huge page more than needed and cut the ends, so the block starts on a huge page.
        const std::size_t mapped = length + HugePageBytes;
        void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = roundUp(start, HugePageBytes);
        if (aligned > start) ::munmap(raw, aligned - start);
        if (const std::uintptr_t tail = start + mapped - (aligned + length); tail > 0)
            ::munmap(reinterpret_cast<void*>(aligned + length), tail);
        mapping_ = reinterpret_cast<void*>(aligned);
        mappedBytes_ = length;
        // Only advice: without huge pages the block is an ordinary mapping.
        ::madvise(mapping_, mappedBytes_, MADV_HUGEPAGE);
        data_ = static_cast<double*>(mapping_);
        return;
    }
#endif
    data_ = new double[count];
}

LargeBlock::~LargeBlock() { release(); }

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    }
    return *this;
}

void LargeBlock::release() noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (mapping_ != nullptr) {
        keepSpare(mapping_, mappedBytes_);
        mapping_ = nullptr;
        data_ = nullptr;
    }
#endif
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

}  // namespace gentrans
