// StepBarrier: where the search threads of one step meet, built on a mutex and a condition
// variable only. MinGW's C++ library (GCC 12) implements std::barrier with an atomic wait that,
// on systems without futexes, can miss the wake-up of the last thread to arrive: the threads
// then sleep for ever. The Windows build uses this barrier instead; the Linux build keeps
// std::barrier.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// A reusable barrier for a number of threads fixed at construction. The two operations have
// std::barrier's names and meaning, so that either type serves the search.
class StepBarrier {
public:
    explicit StepBarrier(std::ptrdiff_t expected) : expected(expected) {}
    StepBarrier(const StepBarrier&) = delete;
    StepBarrier& operator=(const StepBarrier&) = delete;

    // Arrives and blocks until every expected thread has arrived at this phase.
    void arrive_and_wait() {
        std::unique_lock<std::mutex> lock(mutex);
        std::size_t arrivedIn = phase;
        if (++arrived >= expected) {
            completePhase();
            return;
        }
        // The phase number, not a flag: a thread that is slow to wake still sees its own
        // phase end even when the next one has begun.
        phaseEnded.wait(lock, [&] { return phase != arrivedIn; });
    }

    // Arrives at this phase without waiting and leaves: later phases expect one thread fewer.
    void arrive_and_drop() {
        std::lock_guard<std::mutex> lock(mutex);
        --expected;
        if (arrived >= expected)
            completePhase();
    }

private:
    void completePhase() {
        arrived = 0;
        ++phase;
        phaseEnded.notify_all();
    }

    std::mutex mutex;
    std::condition_variable phaseEnded;
    std::ptrdiff_t expected;
    std::ptrdiff_t arrived = 0;
    std::size_t phase = 0;
};
