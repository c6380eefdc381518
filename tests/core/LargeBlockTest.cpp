#include "core/LargeBlock.h"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <utility>

namespace gentrans {
namespace {

TEST(LargeBlock, MovesHandOverTheBlockAndAnImpossibleSizeThrows) {
    LargeBlock block(1u << 20);
    block.data()[(1u << 20) - 1] = 5.0;
    const double* data = block.data();
    LargeBlock moved(std::move(block));
    EXPECT_EQ(moved.data(), data);
    EXPECT_EQ(moved.size(), 1u << 20);
    EXPECT_EQ(block.data(), nullptr);
    block = std::move(moved);
    EXPECT_EQ(block.data()[(1u << 20) - 1], 5.0);
    EXPECT_THROW(LargeBlock(std::numeric_limits<std::size_t>::max() / 4), std::bad_alloc);
}

// A run of the same size as the last one reuses its pages: no fresh pages to fault in.
TEST(LargeBlock, ABlockOfTheSameLengthReusesTheOneReleasedLast) {
    const std::size_t count = 1u << 20;  // 8 MiB: mapped
    const double* first = nullptr;
    {
        LargeBlock block(count);
        block.data()[0] = 1.0;
        first = block.data();
    }
    LargeBlock again(count);
    LargeBlock other(count);
    EXPECT_EQ(again.data(), first);
    EXPECT_NE(other.data(), first);
}

}  // namespace
}  // namespace gentrans
