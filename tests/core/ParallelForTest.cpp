/*
 * Checks that a parallel loop runs each index exactly once, picks the reported failure by index
 * and obeys a cancel flag. Jobs write to captured locals that are read after the call, so it must
 * not return while workers still run.
 */
#include "core/ParallelFor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace gentrans {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceWhateverTheThreadCount) {
    for (unsigned threads : {1u, 2u, 7u}) {
        std::vector<int> hits(1000, 0);
        // Each job touches only its own element, so no lock is needed. Adding i + 1 exposes a
        // skipped index as 0 and a repeated one as 2(i + 1), even for index 0.
        ParallelFor(
            hits.size(), [&](std::size_t i) { hits[i] += static_cast<int>(i) + 1; }, threads);
        for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], static_cast<int>(i) + 1) << threads;
    }
}

TEST(ParallelFor, LowestFailingIndexIsRethrownAfterTheOthersFinished) {
    std::vector<int> done(50, 0);
    try {
        ParallelFor(
            done.size(),
            [&](std::size_t i) {
                if (i == 7 || i == 30) throw std::runtime_error("job " + std::to_string(i));
                done[i] = 1;
            },
            3);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "job 7");
    }
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (i == 7 || i == 30) continue;
        EXPECT_EQ(done[i], 1) << i;
    }
}

TEST(ParallelFor, CancelledBeforeStartRunsNothing) {
    std::atomic<bool> cancelled{true};
    int runs = 0;
    ParallelFor(
        10, [&](std::size_t) { ++runs; }, 1, &cancelled);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace gentrans
