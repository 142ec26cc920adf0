#include "support/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#endif

namespace {

// Every part runs exactly once, over many jobs in a row, with pauses between some of them so
// that the workers go to sleep and must be woken, and with and without a thread limit.
TEST(WorkerPool, RunsEveryPartOnceInEveryJob) {
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int job = 0; job < 3000; ++job) {
            int parts = job % 13;
            int limit = job % 3;
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(parts));
            std::mutex mutex;
            std::set<std::thread::id> seen;
            pool.run(
                parts,
                [&](int i) {
                    calls[static_cast<std::size_t>(i)].fetch_add(1);
                    std::lock_guard<std::mutex> lock(mutex);
                    seen.insert(std::this_thread::get_id());
                },
                limit);
            for (int i = 0; i < parts; ++i)
                ASSERT_EQ(calls[static_cast<std::size_t>(i)].load(), 1) << "job " << job;
            int allowed = limit > 0 ? limit : threads;
            ASSERT_LE(static_cast<int>(seen.size()), allowed) << "job " << job;
            if (job % 500 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// A thread takes its parts in ascending order: the search relies on it to keep the lowest of
// equal candidates.
TEST(WorkerPool, EachThreadTakesItsPartsInAscendingOrder) {
    WorkerPool pool(4);
    for (int job = 0; job < 200; ++job) {
        std::mutex mutex;
        std::vector<std::pair<std::thread::id, int>> order;
        pool.run(64, [&](int i) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back({std::this_thread::get_id(), i});
        });
        for (std::size_t a = 0; a < order.size(); ++a) {
            for (std::size_t b = a + 1; b < order.size(); ++b) {
                if (order[a].first == order[b].first) {
                    ASSERT_LT(order[a].second, order[b].second);
                }
            }
        }
    }
}

// A part that starts a job of its own gets it done on its own thread instead of waiting for
// the pool it is part of.
TEST(WorkerPool, NestedJobsRunOnTheCallingThread) {
    WorkerPool pool(3);
    std::atomic<int> inner{0};
    std::atomic<int> foreign{0};
    pool.run(6, [&](int) {
        std::thread::id self = std::this_thread::get_id();
        pool.run(4, [&](int) {
            inner.fetch_add(1);
            if (std::this_thread::get_id() != self)
                foreign.fetch_add(1);
        });
    });
    EXPECT_EQ(inner.load(), 24);
    EXPECT_EQ(foreign.load(), 0);
}

TEST(WorkerPool, AFailingPartIsReportedAfterTheOthersEnd) {
    WorkerPool pool(4);
    std::atomic<int> done{0};
    EXPECT_THROW(pool.run(40,
                          [&](int i) {
                              if (i == 7)
                                  throw std::runtime_error("part 7");
                              done.fetch_add(1);
                          }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 39);
    // The pool still works afterwards.
    std::atomic<int> again{0};
    pool.run(10, [&](int) { again.fetch_add(1); });
    EXPECT_EQ(again.load(), 10);
}

#ifndef _WIN32
// The pool is sized from the processors the process may use, not from the machine's count.
TEST(WorkerPool, UsableProcessorsFollowTheAffinityMask) {
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    int available = CPU_COUNT(&original);
    EXPECT_EQ(WorkerPool::usableProcessors(), available);
    int first = 0;
    while (!CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    int seen = WorkerPool::usableProcessors();
    WorkerPool pool;
    int poolThreads = pool.threads();
    sched_setaffinity(0, sizeof original, &original);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(poolThreads, 1);
}
#endif

} // namespace
