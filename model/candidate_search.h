#pragma once

// The fast form of the matcher's candidate search. It gives exactly the
// candidate the plain search gives, faster:
// - candidates with the same waveform give the same trial error, and ties go
//   to the lowest number, so only the lowest of each such group is tried;
// - eight candidates are tried at once, one per vector lane, in 32-bit
//   arithmetic;
// - a candidate whose weighted error already reaches the best so far after a
//   line of the row group cannot win and is dropped;
// - a text search spreads its candidates over the threads of a worker pool,
//   which share the best error found so far to drop candidates sooner.
// Where 32-bit arithmetic could be inexact (an error beyond the range the
// lanes can square and sum without wrapping, or extreme settings), search
// says so and the caller runs the plain search for that position.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class WorkerPool;

class CandidateSearch {
public:
    CandidateSearch() = default;
    CandidateSearch(const CandidateSearch&) = delete;
    CandidateSearch& operator=(const CandidateSearch&) = delete;

    // Forgets every option.
    void clear();
    // Takes the candidates of one option: the allowed candidate numbers in
    // ascending order and the waveform table, where candidate f's line m
    // sample j is at waveforms[base + (s + 1) * (lines * f + m) + j]. With
    // a pool, the preparation runs on up to threads of its threads (0: all).
    void addOption(int option, int s, int lines, const short* waveforms, int base,
                   const std::vector<int>& allowed, WorkerPool* pool = nullptr, int threads = 1);
    bool has(int option) const;
    // Inner-loop iterations of one full search of the option (groups of
    // eight candidates x lines x samples), to judge how many threads pay.
    long work(int option) const;
    // Distinct waveforms kept for an option (for tests and benchmarks).
    int representatives(int option) const;

    // One position of a row group: for each line i, the error plane and the
    // target from the position's first sample on (s + 1 entries each).
    struct Position {
        const int* error[8];
        const short* target[8];
        int horizontalDiffusion;
        int verticalDiffusion;
        // Work of the caller's that reads nothing the search reads (showing the position
        // before): run by the calling thread while the others start on the candidates. A
        // search that shares out its candidates runs it once; any other leaves it to the
        // caller.
        void (*alongside)(void*) = nullptr;
        void* alongsideContext = nullptr;
    };
    // The best candidate of the option at this position, or -1 when the
    // position needs the plain search. bound, when given, is the exact trial
    // error of an allowed candidate plus one: only candidates with smaller
    // errors can win, so the others are dropped as soon as they reach it.
    // With threads > 1 (and a pool) the candidates are shared out over that
    // many of the pool's threads. Searches of options already added may run
    // on several threads at once.
    int search(int option, const Position& position, std::uint64_t bound = UINT64_MAX,
               WorkerPool* pool = nullptr, int threads = 1);

    // Positions handed back to the plain search since construction.
    long fallbacks() const { return fallbackCount.load(std::memory_order_relaxed); }

private:
    struct Option {
        int s = 0;
        int lines = 0;
        std::vector<int> candidates; // representatives, ascending, padded to a multiple of 8
        std::unique_ptr<short[]> lanes; // [group][line][j][lane]
        std::size_t laneCount = 0;      // entries lanes holds (room for more than in use)
        int groups = 0;
        int limit = 0;          // the largest error the 32-bit lanes hold exactly
        void* kernel = nullptr; // the vector kernel for s samples
        // Per number of threads, how a shared search splits the groups (see blockLayout).
        mutable std::map<int, std::vector<int>> layouts;
    };
    struct Result {
        std::uint64_t error;
        int index; // into Option::candidates
        bool inexact;
    };
    struct Job;

    Result runShare(Job& job) const;
    const std::vector<int>& blockLayout(const Option& option, int threads) const;
    int fallBack();

    std::vector<std::unique_ptr<Option>> options;
    mutable std::mutex layoutMutex;
    std::unique_ptr<short[]> spareLanes; // a cleared option's table, for the next
    std::size_t spareCount = 0;
    std::atomic<long> fallbackCount{0};
};
