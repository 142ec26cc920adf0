#include "model/step_barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Threads meet many times in a row, as the search threads do once per position: no thread may
// leave a phase before every thread has arrived at it, and none may hang.
TEST(StepBarrier, NoThreadLeavesAPhaseEarly) {
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const int phases = 2000;
        StepBarrier barrier(threads);
        std::atomic<int> arrivals{0};
        std::atomic<int> early{0};
        auto work = [&] {
            for (int phase = 1; phase <= phases; ++phase) {
                arrivals.fetch_add(1);
                barrier.arrive_and_wait();
                if (arrivals.load() < phase * threads)
                    early.fetch_add(1);
                // A second meeting, so that no thread runs into the next phase's count
                // before the others have looked at this one's.
                barrier.arrive_and_wait();
            }
        };
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(work);
        work();
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_EQ(arrivals.load(), phases * threads);
        EXPECT_EQ(early.load(), 0);
    }
}

// A thread that drops out completes the phase it arrives at and is no longer waited for, as the
// search does for threads the system would not start.
TEST(StepBarrier, DroppingCompletesThePhaseAndLowersTheCount) {
    StepBarrier barrier(3);
    std::atomic<int> passed{0};
    std::thread waiter([&] {
        barrier.arrive_and_wait();
        passed.fetch_add(1);
        barrier.arrive_and_wait();
        passed.fetch_add(1);
    });
    barrier.arrive_and_drop();
    // Two of three have arrived (one dropped); this thread's arrival ends the phase.
    barrier.arrive_and_wait();
    // The next phase expects two threads only.
    barrier.arrive_and_wait();
    waiter.join();
    EXPECT_EQ(passed.load(), 2);
}

} // namespace
