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
#include <chrono>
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

    // A run of positions along a row searched in one job of the pool: its threads stay in the
    // job from position to position instead of being handed one job per position. The last
    // thread to finish a position's candidates publishes the winner, and each thread brings its
    // own copy of what the winners change (the diffused error) up to date and goes on with the
    // next position. The calling thread's copy (seat 0) is the row itself.
    class RowRun {
    public:
        // Seat `seat`'s copy of the row as it was when the run began (not called for seat 0).
        virtual void begin(int seat) = 0;
        // Position p of the run (0: the first) from seat's copy: fills in position's error and
        // target and returns the bound (as search takes it).
        virtual std::uint64_t inputs(int seat, int p, Position& position) = 0;
        // The winner of position p, into seat's copy.
        virtual void advance(int seat, int p, int winner) = 0;
        // Keeps what advance(seat, p, ...) changes of seat's copy (a seat other than 0), for
        // restore to bring back: a seat may take a winner ahead of time.
        virtual void keep(int seat, int p) = 0;
        virtual void restore(int seat) = 0;
        // Seat 0 only, once per position in order, after advance: work that reads nothing the
        // search reads (showing the winner), done once the caller has run out of blocks of the
        // next position, while the others finish its last ones.
        virtual void settle(int p, int winner) = 0;

    protected:
        ~RowRun() = default;
    };
    struct RowOutcome {
        int settled = 0;    // positions searched, advanced and settled
        bool plain = false; // position `settled` needs the plain search
    };
    // Whether searchRow takes this option on that many threads (else search, per position).
    bool sharesRows(int option, int threads) const;
    // Searches positions 0 to positions - 1 of a run with the same candidates search would give
    // each (the diffusion settings as a Position's), on `threads` of the pool's threads. Stops
    // early after a position that ends at or past the deadline (the last one before it is
    // settled), or before one that needs the plain search.
    RowOutcome searchRow(int option, RowRun& run, int positions, int horizontalDiffusion,
                         int verticalDiffusion, WorkerPool& pool, int threads,
                         std::chrono::steady_clock::time_point deadline);

    // Positions handed back to the plain search since construction.
    long fallbacks() const { return fallbackCount.load(std::memory_order_relaxed); }

private:
    struct Option {
        int s = 0;
        int lines = 0;
        std::vector<int> candidates;    // representatives, ascending, padded to a multiple of 8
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
    struct RowJob;

    Result runShare(Job& job) const;
    void rowSeat(RowJob& job, RowRun& run, int seat) const;
    struct Ahead;
    void rowPosition(RowJob& job, int p, int seat, const int (*error)[17], const int (*target)[17],
                     std::uint64_t bound, bool exact, const Ahead& ahead) const;
    void completePosition(RowJob& job, int p) const;
    const std::vector<int>& blockLayout(const Option& option, int threads) const;
    int fallBack();

    std::vector<std::unique_ptr<Option>> options;
    mutable std::mutex layoutMutex;
    std::unique_ptr<short[]> spareLanes; // a cleared option's table, for the next
    std::size_t spareCount = 0;
    std::atomic<long> fallbackCount{0};
};
