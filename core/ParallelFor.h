#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace gentrans {

// Threads to use for `count` independent jobs: one per core, never more than jobs.
inline unsigned ParallelThreadCount(std::size_t count, unsigned requested = 0) {
    unsigned threads = requested ? requested : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(count, 1)));
}

// Calls job(i) for every i in [0, count), spread over worker threads that take the next index
// as they become free. Each job writes only its own result slot, so callers gather results in
// index order and the order of completion never shows. A job's exception does not stop the
// others; once all have ended the exception of the lowest index is rethrown, so the failure
// reported is the one a sequential loop would have met first. The floating-point flags are
// per thread: a job checks its own.
// cancelled, when given, is polled before each job starts; jobs not started stay undone.
template <class Job>
void ParallelFor(std::size_t count, Job&& job, unsigned threads = 0, const std::atomic<bool>* cancelled = nullptr) {
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            if (cancelled && cancelled->load(std::memory_order_relaxed)) return;
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const unsigned workers = ParallelThreadCount(count, threads);
    if (workers <= 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(workers - 1);
        for (unsigned w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
    }  // joins
    for (std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

}  // namespace gentrans
