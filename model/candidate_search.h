#pragma once

// The fast form of the matcher's candidate search. It gives exactly the
// candidate the plain search gives, faster:
// - candidates with the same waveform give the same trial error, and ties go
//   to the lowest number, so only the lowest of each such group is tried;
// - eight candidates are tried at once, one per vector lane, in 32-bit
//   arithmetic;
// - a candidate whose weighted error already reaches the best so far after a
//   line of the row group cannot win and is dropped;
// - a text search spreads its candidates over several threads, which live
//   for one step of the match.
// Where 32-bit arithmetic could be inexact (an error beyond the range the
// lanes can square and sum without wrapping, or extreme settings), search
// says so and the caller runs the plain search for that position.

#include <atomic>
#include <barrier>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#ifdef _WIN32
// MinGW's std::barrier can miss a wake-up and hang the search (step_barrier.h).
#include "model/step_barrier.h"
using SearchBarrier = StepBarrier;
#else
using SearchBarrier = std::barrier<>;
#endif

class CandidateSearch {
public:
    CandidateSearch();
    ~CandidateSearch();
    CandidateSearch(const CandidateSearch&) = delete;
    CandidateSearch& operator=(const CandidateSearch&) = delete;

    // Forgets every option.
    void clear();
    // Takes the candidates of one option: the allowed candidate numbers in
    // ascending order and the waveform table, where candidate f's line m
    // sample j is at waveforms[base + (s + 1) * (lines * f + m) + j].
    void addOption(int option, int s, int lines, const short* waveforms, int base,
                   const std::vector<int>& allowed);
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
    };
    // The best candidate of the option at this position, or -1 when the
    // position needs the plain search. bound, when given, is the exact trial
    // error of an allowed candidate plus one: only candidates with smaller
    // errors can win, so the others are dropped as soon as they reach it.
    int search(int option, const Position& position, std::uint64_t bound = UINT64_MAX);

    // Worker threads for the searches of one step: started by beginStep,
    // joined by endStep (threads <= 1: everything on the calling thread).
    void beginStep(int threads);
    void endStep();

    // Positions handed back to the plain search since construction.
    long fallbacks() const { return fallbackCount; }

private:
    struct Option {
        int s = 0;
        int lines = 0;
        std::vector<int> candidates; // representatives, ascending, padded to a multiple of 8
        std::vector<short> lanes;    // [group][line][j][lane]
        int groups = 0;
    };
    struct Result {
        std::uint64_t error;
        int index; // into Option::candidates
        bool inexact;
    };
    struct Job;

    Result searchGroups(const Option& option, const Job& job, int firstGroup, int endGroup) const;
    void runShare(int worker);
    void workerLoop(int worker);

    std::vector<std::unique_ptr<Option>> options;
    long fallbackCount = 0;

    // Step threads.
    std::vector<std::thread> workers;
    std::unique_ptr<SearchBarrier> startBarrier;
    std::unique_ptr<SearchBarrier> doneBarrier;
    std::unique_ptr<Job> job;
    std::vector<Result> results; // one per thread, the calling thread's first
    std::atomic<int> nextBlock{0};
    bool quitting = false;
};
