/*
 * Chooses one candidate by trying whole sequences on private copies of the diffused error. choose
 * sets up the window, copies in the row's errors and fills a candidate list for each depth;
 * explore then walks those lists depth first, and the best sequence's first candidate is returned.
 * Both explore and the text shortlisting score through place, so they measure and diffuse error
 * alike. The window's geometry, the lists and the best total are members that choose overwrites on
 * each call, so the other methods depend on its set-up and one object cannot serve two calls at
 * once.
 */
#include "model/lookahead_search.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Text candidates kept per depth besides the greedy one.
constexpr int textShortlist = 5;

// The division truncates toward zero, so fractions are dropped alike for both signs: diffusion
// 128, weight 1 and error -3 give -384 / 256 = -1.
std::int64_t share(int diffusion, int weight, std::int64_t e) {
    return static_cast<std::int64_t>(diffusion) * weight * e / 256;
}

} // namespace

// Places candidate at the position offset samples after x in state, diffusing its error as the
// greedy search does, and returns its weighted squared error.
std::uint64_t LookaheadSearch::place(const CGAMatcher& m, State& state, int offset,
                                     int candidate) const {
    int c = option;
    int s = samples;
    const short* wave = m.waveforms.data() + m.waveformIndex(c, candidate, 0, 0);
    std::uint64_t sum = 0;
    for (int i = 0; i < lines; ++i) {
        int* error = state.error.data() + static_cast<std::size_t>(i) * stride + offset;
        int* below = error + stride;
        const short* target = m.targetPlane_.row(m.currentRow + i) + x0 + offset;
        // Both ends are included, so neighbouring positions overlap in one sample; each gives it
        // weight 1, against 2 for an inner sample.
        for (int j = 0; j <= s; ++j) {
            int w = j == 0 || j == s ? 1 : 2;
            std::int64_t e = error[j] / 8 + target[j] - wave[(s + 1) * i + j];
            sum += static_cast<std::uint64_t>(w * e * e);
            // Ascending j matters: error sent four samples on can land inside this same candidate
            // and is read later in the loop. The rest waits for the next position.
            error[j + 4] += static_cast<int>(share(m.settings_.horizontalDiffusion, w, e));
            below[j] += static_cast<int>(share(m.settings_.verticalDiffusion, w, e));
        }
    }
    return sum;
}

void LookaheadSearch::explore(const CGAMatcher& m, const State& state, int depth,
                              std::uint64_t sum) {
    for (int f : lists[static_cast<std::size_t>(depth)]) {
        // Each depth has its own buffer because the caller's state, the buffer one depth up, must
        // stay intact for its remaining candidates.
        State& next = scratch[static_cast<std::size_t>(depth)];
        next.error = state.error;
        std::uint64_t total = sum + place(m, next, depth * samples, f);
        // Errors only add up: a partial sum that reaches the best total cannot win.
        if (total >= bestTotal)
            continue;
        // Equal totals were cut above, so among tied sequences the first in list order wins.
        path[static_cast<std::size_t>(depth)] = f;
        if (depth + 1 == depthLimit) {
            bestTotal = total;
            bestFirst = path[0];
            continue;
        }
        explore(m, next, depth + 1, total);
    }
}

void LookaheadSearch::shortlistAt(CGAMatcher& m, const State& state, int depth) {
    int c = option;
    int offset = depth * samples;
    std::vector<int>& list = lists[static_cast<std::size_t>(depth)];
    list.clear();
    // The greedy choice with the errors diffused so far, through the fast search.
    CandidateSearch::Position position;
    for (int i = 0; i < lines; ++i) {
        position.error[i] = state.error.data() + static_cast<std::size_t>(i) * stride + offset;
        position.target[i] = m.targetPlane_.row(m.currentRow + i) + x0 + offset;
    }
    position.horizontalDiffusion = m.settings_.horizontalDiffusion;
    position.verticalDiffusion = m.settings_.verticalDiffusion;
    int greedy = m.fastSearch.search(c, position, std::numeric_limits<std::uint64_t>::max(),
                                     &m.workerPool(), threads);
    std::vector<std::pair<std::uint64_t, int>> ranked;
    State trial;
    auto rank = [&](int f) {
        if (!m.candidateAllowed(c, f))
            return;
        trial.error = state.error;
        // The error comes first in the pair, so sorting ranks by error and settles ties by the
        // lower candidate number.
        ranked.emplace_back(place(m, trial, offset, f), f);
    };
    if (greedy < 0) {
        // Where the fast search cannot be exact, every candidate.
        for (int f = 0; f < CGAMatcher::candidatesFor(c); ++f)
            rank(f);
        std::sort(ranked.begin(), ranked.end());
        greedy = ranked.front().second;
        ranked.clear();
    }
    // The low byte is the character and the bits above it the attribute: 0x1741 splits into 0x41
    // and 0x17.
    int character = greedy & 255;
    int attribute = greedy >> 8;
    for (int ch = 0; ch < 256; ++ch) {
        if (ch != character)
            rank((attribute << 8) | ch);
    }
    for (int a = 0; a < 256; ++a) {
        if (a != attribute)
            rank((a << 8) | character);
    }
    std::size_t keep = std::min<std::size_t>(textShortlist, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end());
    list.push_back(greedy);
    for (std::size_t k = 0; k < keep; ++k)
        list.push_back(ranked[k].second);
    // Ascending order makes explore settle ties toward lower numbers, as in the graphics options.
    std::sort(list.begin(), list.end());
}

int LookaheadSearch::choose(CGAMatcher& m, const CGAMatcher::RowContext& row, int x, int positions,
                            int threadLimit) {
    int c = row.option;
    option = c;
    threads = threadLimit;
    samples = CGAMatcher::samplesFor(c);
    lines = m.linesPerRow;
    int step = CGAMatcher::positionStepFor(c);
    int end = m.width / step * step;
    // At least one whole position must fit from x on, or the clamp's bounds would cross. With room
    // for two, a request for four gives depth 2.
    depthLimit = std::clamp(positions, 1, (end - x) / samples);
    x0 = x;
    // place writes up to four entries past the last position's closing sample, hence samples *
    // depth + 5 entries.
    stride = depthLimit * samples + 5;
    State start;
    start.error.assign(static_cast<std::size_t>(lines + 1) * stride, 0);
    for (int i = 0; i <= lines; ++i) {
        const int* errors = row.error[i] + x;
        // Near the right edge the source row ends before the local one does; the entries beyond it
        // keep their zeros.
        int available = std::min(stride, m.width + 5 - x);
        std::memcpy(start.error.data() + static_cast<std::size_t>(i) * stride, errors,
                    sizeof(int) * static_cast<std::size_t>(available));
    }
    lists.assign(static_cast<std::size_t>(depthLimit), {});
    scratch.assign(static_cast<std::size_t>(depthLimit), State());
    path.assign(static_cast<std::size_t>(depthLimit), 0);
    if (c < 80) {
        for (std::vector<int>& list : lists) {
            for (int f = 0; f < 16; ++f)
                list.push_back(f);
        }
    } else {
        // The shortlists follow the greedy path through the window.
        State along = start;
        for (int d = 0; d < depthLimit; ++d) {
            shortlistAt(m, along, d);
            if (d + 1 < depthLimit) {
                int greedy = lists[static_cast<std::size_t>(d)].front();
                std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
                for (int f : lists[static_cast<std::size_t>(d)]) {
                    State trial = along;
                    std::uint64_t e = place(m, trial, d * samples, f);
                    if (e < best) {
                        best = e;
                        greedy = f;
                    }
                }
                // Diffuses the cheapest candidate's error into along itself, so the next depth's
                // shortlist starts from it.
                place(m, along, d * samples, greedy);
            }
        }
    }
    bestTotal = std::numeric_limits<std::uint64_t>::max();
    bestFirst = lists[0].front();
    explore(m, start, 0, 0);
    return bestFirst;
}
