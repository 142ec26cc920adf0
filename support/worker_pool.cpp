#include "support/worker_pool.h"

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint64_t jobUnit = std::uint64_t(1) << 32;
constexpr std::uint64_t openBit = std::uint64_t(1) << 31;
constexpr std::uint64_t quitBit = std::uint64_t(1) << 30;
constexpr int limitShift = 16;
constexpr std::uint64_t limitMask = 0x3fff;
constexpr std::uint64_t insideMask = 0xffff;
constexpr int largestPool = static_cast<int>(limitMask);
// Long enough to catch the next position's job in a search, and the next row group's option
// trials after the steps that settle a row group (about a hundred microseconds of work on one
// thread), short enough not to steal much from other programs (or from this one's own threads)
// while the pool waits; past the first pauses the waiters yield their processors anyway.
constexpr auto spinTime = std::chrono::microseconds(150);

thread_local bool insidePart = false;
thread_local int workerIndex = 0;

// Waiting briefly for another thread. On a busy machine the thread waited for may have lost its
// processor, so after some pauses (about ten microseconds: a text search's next position
// usually comes within them, and a yield would make a worker late for it) the waiter offers
// its own.
void spinPause(int spins) {
#if defined(__x86_64__) || defined(__i386__)
    if (spins < 512) {
        _mm_pause();
        return;
    }
#endif
    (void)spins;
    std::this_thread::yield();
}

} // namespace

int WorkerPool::usableProcessors() {
    int count = 0;
#ifdef _WIN32
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
        for (; process != 0; process &= process - 1)
            ++count;
    }
#else
    // The mask may be wider than the default cpu_set_t on very large machines.
    for (int size = CPU_SETSIZE; size <= (1 << 16) && count == 0; size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr)
            break;
        std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        if (sched_getaffinity(0, bytes, set) == 0)
            count = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
    }
#endif
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, largestPool);
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool(int threads) {
    if (threads <= 0)
        threads = usableProcessors();
    threads = std::min(threads, largestPool);
    try {
        for (int w = 1; w < threads; ++w)
            workers.emplace_back([this, w] { workerLoop(w); });
    } catch (...) {
        // The system gave fewer threads than asked: work with those that started.
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Read-modify-writes only: a worker may be taking back a count it added (see join).
        state.fetch_or(quitBit, std::memory_order_acq_rel);
        state.fetch_and(~openBit, std::memory_order_acq_rel);
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void WorkerPool::runParts(int parts, int limit, Invoke invokePart, void* partContext) {
    if (parts <= 0)
        return;
    int participants = std::min(parts, threads());
    if (limit > 0)
        participants = std::min(participants, limit);
    if (participants <= 1 || insidePart) {
        bool outer = insidePart;
        insidePart = true;
        try {
            for (int i = 0; i < parts; ++i)
                invokePart(partContext, i);
        } catch (...) {
            insidePart = outer;
            throw;
        }
        insidePart = outer;
        return;
    }

    std::lock_guard<std::mutex> job(runMutex);
    invoke = invokePart;
    context = partContext;
    partCount = parts;
    failure = nullptr;
    nextPart.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The count of workers inside is kept: a worker late for the last job may be taking
        // back the count it added on finding that job closed (see join).
        std::uint64_t now = state.load(std::memory_order_relaxed);
        std::uint64_t next;
        do {
            next = ((now & ~(jobUnit - 1)) + jobUnit) | openBit |
                   static_cast<std::uint64_t>(participants - 1) << limitShift | (now & insideMask);
        } while (!state.compare_exchange_weak(now, next, std::memory_order_acq_rel,
                                              std::memory_order_relaxed));
    }
    wake.notify_all();

    workParts();

    // Every part has been taken: close the job to late workers, then wait for those inside.
    std::uint64_t now = state.fetch_and(~openBit, std::memory_order_acq_rel) & ~openBit;
    auto spinEnd = std::chrono::steady_clock::now() + spinTime;
    for (int spins = 0; (now & insideMask) != 0; ++spins) {
        spinPause(spins);
        now = state.load(std::memory_order_acquire);
        if (spins % 64 == 63 && std::chrono::steady_clock::now() > spinEnd) {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(
                lock, [&] { return (state.load(std::memory_order_acquire) & insideMask) == 0; });
            break;
        }
    }
    if (failure != nullptr) {
        std::exception_ptr caught = failure;
        failure = nullptr;
        std::rethrow_exception(caught);
    }
}

void WorkerPool::workParts() {
    bool outer = insidePart;
    insidePart = true;
    for (;;) {
        // Looked at before taking one: once the parts are gone, every thread's read shares the
        // word instead of each pulling it over for a write.
        if (nextPart.load(std::memory_order_relaxed) >= partCount)
            break;
        int i = nextPart.fetch_add(1, std::memory_order_relaxed);
        if (i >= partCount)
            break;
        try {
            invoke(context, i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (failure == nullptr)
                failure = std::current_exception();
        }
    }
    insidePart = outer;
}

std::uint64_t WorkerPool::awaitChange(std::uint64_t seen) {
    auto changed = [&](std::uint64_t now) {
        return (now & ~(jobUnit - 1)) != (seen & ~(jobUnit - 1)) || (now & quitBit) != 0;
    };
    auto spinEnd = std::chrono::steady_clock::now() + spinTime;
    for (int spins = 0;; ++spins) {
        std::uint64_t now = state.load(std::memory_order_acquire);
        if (changed(now))
            return now;
        spinPause(spins);
        if (spins % 64 == 63 && std::chrono::steady_clock::now() > spinEnd)
            break;
    }
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [&] { return changed(state.load(std::memory_order_acquire)); });
    return state.load(std::memory_order_acquire);
}

// Enters the job seen if it is still open and under its limit. One fetch-and-add rather than a
// compare-and-swap loop: the workers arrive together, and each failed swap of one is another
// trip of the word between processors for all. A worker that finds it may not join takes its
// count back out again.
bool WorkerPool::join(std::uint64_t seen) {
    if ((seen & openBit) == 0)
        return false;
    std::uint64_t before = state.fetch_add(1, std::memory_order_acq_rel);
    if ((before & ~(jobUnit - 1)) == (seen & ~(jobUnit - 1)) && (before & openBit) != 0 &&
        (before & insideMask) < ((before >> limitShift) & limitMask))
        return true;
    leave();
    return false;
}

void WorkerPool::leave() {
    std::uint64_t before = state.fetch_sub(1, std::memory_order_acq_rel);
    if ((before & insideMask) == 1 && (before & openBit) == 0) {
        // The caller may be asleep; taking the mutex orders this wake-up after its check.
        std::lock_guard<std::mutex> lock(mutex);
        finished.notify_one();
    }
}

int WorkerPool::threadIndex() {
    return workerIndex;
}

void WorkerPool::workerLoop(int index) {
    workerIndex = index;
    std::uint64_t seen = 0;
    for (;;) {
        seen = awaitChange(seen);
        if ((seen & quitBit) != 0)
            return;
        if (!join(seen))
            continue;
        workParts();
        leave();
    }
}
