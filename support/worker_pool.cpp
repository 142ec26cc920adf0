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

void WorkerPool::pause(int spins) {
    spinPause(spins);
}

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
    slots = std::make_unique<Slot[]>(static_cast<std::size_t>(threads));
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
        state.store((state.load() | quitBit) & ~openBit, std::memory_order_release);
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
    // The first parts are the participants' own; the others are taken in turn.
    nextPart.store(participants, std::memory_order_relaxed);
    std::uint64_t number;
    {
        std::lock_guard<std::mutex> lock(mutex);
        number = (state.load(std::memory_order_relaxed) & ~(jobUnit - 1)) + jobUnit;
        state.store(number | openBit | static_cast<std::uint64_t>(participants) << limitShift,
                    std::memory_order_seq_cst);
    }
    wake.notify_all();

    bool outer = insidePart;
    insidePart = true;
    runPart(0);
    // The parts of workers that have not come yet are this thread's: they are not waited for.
    // (Before the parts past the participants' own, so that each thread takes its parts in
    // ascending order.)
    for (int w = 1; w < participants; ++w) {
        std::atomic<std::uint64_t>& slot = slots[static_cast<std::size_t>(w)].job;
        std::uint64_t seen = slot.load(std::memory_order_seq_cst);
        if ((seen & ~(jobUnit - 1)) != number &&
            slot.compare_exchange_strong(seen, number | 1, std::memory_order_seq_cst))
            runPart(w);
    }
    workParts();
    insidePart = outer;

    // Every part has been taken: close the job to late workers, then wait for those inside.
    state.fetch_and(~openBit, std::memory_order_seq_cst);
    auto inside = [&] {
        for (int w = 1; w < participants; ++w) {
            if (slots[static_cast<std::size_t>(w)].job.load(std::memory_order_seq_cst) == number)
                return true;
        }
        return false;
    };
    auto spinEnd = std::chrono::steady_clock::now() + spinTime;
    for (int spins = 0; inside(); ++spins) {
        spinPause(spins);
        if (spins % 64 == 63 && std::chrono::steady_clock::now() > spinEnd) {
            std::unique_lock<std::mutex> lock(mutex);
            callerWaiting.store(true, std::memory_order_seq_cst);
            finished.wait(lock, [&] { return !inside(); });
            callerWaiting.store(false, std::memory_order_relaxed);
            break;
        }
    }
    if (failure != nullptr) {
        std::exception_ptr caught = failure;
        failure = nullptr;
        std::rethrow_exception(caught);
    }
}

void WorkerPool::runPart(int index) {
    try {
        invoke(context, index);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (failure == nullptr)
            failure = std::current_exception();
    }
}

// The parts past the participants' own, in turn.
void WorkerPool::workParts() {
    for (;;) {
        // Looked at before taking one: once the parts are gone, every thread's read shares the
        // word instead of each pulling it over for a write.
        if (nextPart.load(std::memory_order_relaxed) >= partCount)
            break;
        int i = nextPart.fetch_add(1, std::memory_order_relaxed);
        if (i >= partCount)
            break;
        runPart(i);
    }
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

// Enters the job seen, as worker index, if it is still open and has a part for the worker:
// 2 when the worker's own part is still its own, 1 when the caller took it (the worker then
// helps with the parts past the participants' own, if any are left), 0 when not entered.
int WorkerPool::join(int index, std::uint64_t seen) {
    if ((seen & openBit) == 0 || index >= static_cast<int>((seen >> limitShift) & limitMask))
        return 0;
    std::uint64_t number = seen & ~(jobUnit - 1);
    std::atomic<std::uint64_t>& slot = slots[static_cast<std::size_t>(index)].job;
    std::uint64_t before = slot.load(std::memory_order_seq_cst);
    bool own = false;
    for (;;) {
        // Inside the job already, or done with it.
        if ((before & ~(jobUnit - 1)) == number && before != (number | 1))
            return 0;
        own = before != (number | 1);
        if (slot.compare_exchange_strong(before, number, std::memory_order_seq_cst))
            break;
    }
    // The slot may have been taken for a later job than the one seen: then the job described
    // now is not the one seen. A worker whose part was taken must find the job still open: the
    // caller closes it before it looks which workers are inside.
    // Then the slot gets back what it held, unless the caller has written it since: a taken
    // part must stay taken, or the worker would run it again at the next look.
    std::uint64_t now = state.load(std::memory_order_seq_cst);
    if ((now & ~(jobUnit - 1)) != number || (!own && (now & openBit) == 0)) {
        std::uint64_t entered = number;
        slot.compare_exchange_strong(entered, before, std::memory_order_seq_cst);
        if (callerWaiting.load(std::memory_order_seq_cst)) {
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_one();
        }
        return 0;
    }
    return own ? 2 : 1;
}

// Marks the worker done with the job: neither inside, nor with a part left to take.
void WorkerPool::leave(int index, std::uint64_t seen) {
    slots[static_cast<std::size_t>(index)].job.store((seen & ~(jobUnit - 1)) | 2,
                                                     std::memory_order_seq_cst);
    if (callerWaiting.load(std::memory_order_seq_cst)) {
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
        int joined = join(index, seen);
        if (joined == 0)
            continue;
        insidePart = true;
        if (joined == 2)
            runPart(index);
        workParts();
        insidePart = false;
        leave(index, seen);
    }
}
