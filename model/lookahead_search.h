#pragma once

// The lookahead search: the greedy search, except that each position takes the first candidate
// of the sequence of the next K positions whose summed error is smallest, the error diffused
// along the sequence exactly as the greedy search diffuses it. Only the first candidate is kept;
// the next position looks ahead again.
//
// In the graphics options every candidate is tried at every depth (16^K sequences, cut as soon
// as a partial sum reaches the best total). In the text options the candidates at each depth
// are the greedy choice there (along the greedy path) and the best few of the characters with
// its attribute and the attributes with its character.

#include "model/cga_matcher.h"

#include <cstdint>
#include <vector>

class LookaheadSearch {
public:
    // The candidate for position x of the matcher's current row group under row's option, with
    // the errors of row, looking positions ahead (at least 1; fewer where the row ends). The
    // text shortlists run the fast search on up to threads threads.
    int choose(CGAMatcher& matcher, const CGAMatcher::RowContext& row, int x, int positions,
               int threads);

private:
    // The local error rows: line i of the row group at index i, the line below at index lines,
    // samples from x on.
    struct State {
        std::vector<int> error;
    };
    std::uint64_t place(const CGAMatcher& matcher, State& state, int offset, int candidate) const;
    void explore(const CGAMatcher& matcher, const State& state, int depth, std::uint64_t sum);
    void shortlistAt(CGAMatcher& matcher, const State& state, int depth);

    int option = 0;
    int threads = 1;
    int samples = 0;
    int lines = 0;
    int stride = 0; // entries per local row
    int x0 = 0;
    int depthLimit = 0;
    std::vector<std::vector<int>> lists; // candidates per depth
    std::vector<State> scratch;          // one per depth
    std::vector<int> path;
    std::uint64_t bestTotal = 0;
    int bestFirst = -1;
};
