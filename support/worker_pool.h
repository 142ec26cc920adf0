// WorkerPool: a fixed set of threads, started once, that run the parts of one job at a time.
// The search runs a job per position or per row group, thousands a second, so threads are never
// made per job: they wait between jobs, spinning for up to 150 microseconds (the next job
// usually comes that soon) and then sleeping on a condition variable. Only a mutex and condition
// variables are used for sleeping: MinGW's atomic waits can miss a wake-up.
//
// A job waits only for the threads that joined it: the calling thread takes parts as well, and
// a worker that wakes late (on a busy machine it may not run for milliseconds) finds the parts
// gone and the job closed, instead of holding the job up until it is scheduled.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class WorkerPool {
public:
    // threads: how many threads run a job's parts, the calling thread included (so 1 starts no
    // thread at all); 0 or less: one per processor this process may run on.
    explicit WorkerPool(int threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(workers.size()) + 1; }

    // Calls part(i) once for each i from 0 to parts - 1, spread over at most `limit` of the
    // pool's threads (0: all of them), the calling thread among them, and returns when every
    // part has returned. A thread takes the parts in ascending order. Called from inside a
    // part, or with one thread, the parts run one after another on the calling thread. When
    // parts throw, the first exception caught is thrown here once all parts have ended.
    template <class Part> void run(int parts, Part&& part, int limit = 0) {
        using Stored = std::remove_reference_t<Part>;
        runParts(
            parts, limit, [](void* context, int index) { (*static_cast<Stored*>(context))(index); },
            const_cast<void*>(static_cast<const void*>(&part)));
    }

    // Which of the pool's threads the caller is: 1 and up for the pool's own threads, 0 for any
    // other thread. A job's parts can use it to keep each thread on the same share of the data
    // from job to job (and so in its own cache).
    static int threadIndex();

    // One turn of waiting briefly for another thread (spins: the turns so far): a pause at first,
    // then, as the thread waited for may have lost its processor, a yield of this one's.
    static void pause(int spins);

    // Processors in this process's affinity mask (sched_getaffinity on Linux, the process
    // affinity mask on Windows); at least 1.
    static int usableProcessors();
    // One pool for the whole process, sized by usableProcessors on first use.
    static WorkerPool& shared();

private:
    using Invoke = void (*)(void*, int);
    void runParts(int parts, int limit, Invoke invoke, void* context);
    void workParts();
    void workerLoop(int index);
    std::uint64_t awaitChange(std::uint64_t seen);
    void runPart(int index);
    int join(int index, std::uint64_t seen);
    void leave(int index, std::uint64_t seen);

    std::vector<std::thread> workers;
    std::mutex runMutex; // one job at a time
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    // The job number (bits 32 up), open (bit 31: parts may remain), quitting (bit 30) and how
    // many threads take part (bits 16 to 29), the calling thread included.
    std::atomic<std::uint64_t> state{0};
    // One per worker, apart: a job's part i below its number of threads is worker i's (part 0
    // the caller's). A worker enters a job by writing the job's number here; the caller takes
    // the part of a worker that has not entered by the time it is done with its own, by
    // writing the job's number with bit 0 set; a worker done with the job sets bit 1. Workers thus
    // join without all writing one word in turn, and one late is not waited for.
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> job{0};
    };
    std::unique_ptr<Slot[]> slots;
    std::atomic<bool> callerWaiting{false};
    alignas(64) std::atomic<int> nextPart{0};
    int partCount = 0;
    Invoke invoke = nullptr;
    void* context = nullptr;
    std::exception_ptr failure;
};
