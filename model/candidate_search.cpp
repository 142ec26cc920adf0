#include "model/candidate_search.h"

#include "support/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

// Sections: vector kernel; option preparation; search; a run of positions.

// A search shared by several threads. The groups are split into one range per thread, taken
// by the threads in the same way at every position, so that each finds the waveforms of its
// range still in its own cache from the position before; a thread that is done with its range
// takes blocks of the others' ranges that are left.
struct CandidateSearch::Job {
    static constexpr int largestShare = 64;
    // Apart, so that threads taking blocks of different ranges do not share a cache line.
    struct alignas(64) Range {
        std::atomic<int> nextBlock{0};
        std::atomic<bool> claimed{false};
        const int* starts = nullptr; // where each block begins, and the range's end
        int blocks = 0;
    };
    const Option* option = nullptr;
    const int (*error)[17] = nullptr;
    const int (*target)[17] = nullptr;
    int horizontalDiffusion = 0;
    int verticalDiffusion = 0;
    int shares = 0;
    std::uint64_t bound = 0;
    alignas(64) std::atomic<std::uint64_t> sharedBest{0}; // the lowest error any thread has found
    alignas(64) std::atomic<std::uint64_t> busyRanges{0}; // bit t: range t may have blocks left
    Range ranges[largestShare];
};

// A run of positions searched in one job (see searchRow). A position's groups are split in
// ranges as a shared search's are. What the threads take of the ranges carries the position's
// stamp (its number plus one), and a word with an older stamp counts as that of a position not
// begun: the first thread to take from it starts it afresh. So no thread has to clear the
// words between positions (every one of them a cache line another processor then fetches), and
// a thread still looking at a position already done takes nothing of the next.
struct CandidateSearch::RowJob {
    static constexpr int largestShare = 32; // busy's mask holds one bit per range
    static constexpr std::uint64_t endBit = std::uint64_t(1) << 30;
    static constexpr std::uint64_t plainBit = std::uint64_t(1) << 31;
    static constexpr std::uint64_t countMask = endBit - 1;
    static constexpr std::uint64_t low = 0xffffffff;
    struct alignas(64) Range {
        // Stamp (bits 32 up), the next block (bits 16 to 31) and the blocks done (bits 0 to 15).
        std::atomic<std::uint64_t> word{0};
        const int* starts = nullptr;
        int blocks = 0;
    };
    // The position's lowest error (bits 16 up) and its candidate's place (bits 0 to 15): the
    // lowest value is the winner, the lower candidate among equal errors. Two, used in turn:
    // the one for the next position is cleared before that position is published.
    struct alignas(64) Lowest {
        std::atomic<std::uint64_t> value{UINT64_MAX};
        std::atomic<bool> inexact{false};
    };
    const Option* option = nullptr;
    int positions = 0;
    int shares = 0;
    int horizontalDiffusion = 0;
    int verticalDiffusion = 0;
    bool timed = false;
    std::chrono::steady_clock::time_point deadline;
    std::vector<int> winners;
    Lowest best[2];
    // Stamp (bits 32 up) and the ranges done (low bits).
    alignas(64) std::atomic<std::uint64_t> rangesDone{0};
    // Positions done (low bits), endBit once no thread is to start another, plainBit when the
    // next needs the plain search, and the last winner (bits 32 up).
    alignas(64) std::atomic<std::uint64_t> completed{0};
    // The calling thread failed: the others leave.
    std::atomic<bool> abandoned{false};
    // Stamp (bits 32 up) and one bit per range that may hold blocks.
    alignas(64) std::atomic<std::uint64_t> busy{0};
    Range ranges[largestShare];
};

namespace {

// ---- Vector kernel --------------------------------------------------------
//
// Lane l of every vector belongs to candidate 8g + l of the group. The
// arithmetic is the plain search's, in 32-bit lanes: truncating divisions by
// 8 and 256 are written as shifts with the rounding bias of negative values,
// which C's division gives exactly. Every error e is checked against limit,
// the largest magnitude whose weighted squares over one line (weights total
// 2s) still sum in an unsigned 32-bit lane; while no lane passes it, every
// sum and product here is exact.

typedef int VInt __attribute__((vector_size(32)));
typedef unsigned VUnsigned __attribute__((vector_size(32)));
typedef short VShort __attribute__((vector_size(16)));
typedef unsigned long long VWide __attribute__((vector_size(64)));

struct Best {
    std::uint64_t error;
    int index;
};

// Sums only grow: a group whose every lane has reached the best cannot win
// (a tie loses to the lower candidate, found first).
__attribute__((always_inline)) inline bool allReached(const VWide& total, std::uint64_t best) {
    bool all = true;
    for (int l = 0; l < 8; ++l)
        all = all && total[l] >= best;
    return all;
}

template <int S>
__attribute__((always_inline)) inline bool
kernel(const short* lanes, int lines, int firstGroup, int endGroup, const int (*error)[17],
       const int (*target)[17], int horizontal, int vertical, int limit, Best& best) {
    VInt outOfRange = {};
    for (int g = firstGroup; g < endGroup; ++g) {
        const short* w = lanes + static_cast<std::ptrdiff_t>(g) * lines * (S + 1) * 8;
        VInt fromAbove[S + 1] = {};
        VWide total = {};
        bool dropped = false;
        for (int i = 0; i < lines; ++i) {
            VInt fromLeft[S + 1];
            VUnsigned lineSum = {};
            // The last line passes nothing down, and its total is judged below.
            bool lineBelow = i + 1 < lines;
#pragma GCC unroll 17
            for (int j = 0; j <= S; ++j) {
                VInt t = fromAbove[j];
                if (j >= 4)
                    t += fromLeft[j];
                VInt x = t + error[i][j];
                VInt q = (x + ((x >> 31) & 7)) >> 3;
                VShort ws;
                std::memcpy(&ws, w + (i * (S + 1) + j) * 8, sizeof ws);
                VInt e = q + target[i][j] - __builtin_convertvector(ws, VInt);
                outOfRange |= (e > limit) | (e < -limit);
                // The products are formed unsigned: in a lane past the limit
                // they may wrap (harmlessly, the search is then handed back),
                // which signed arithmetic must not do. Within the limit the
                // bits are those of the signed products.
                VUnsigned eu = reinterpret_cast<VUnsigned>(e);
                VUnsigned square = eu * eu;
                bool end = j == 0 || j == S;
                lineSum += end ? square : square + square;
                VUnsigned weighted = end ? eu : eu + eu;
                if (j + 4 <= S) {
                    VInt h = reinterpret_cast<VInt>(weighted * static_cast<unsigned>(horizontal));
                    fromLeft[j + 4] = (h + ((h >> 31) & 255)) >> 8;
                }
                // fromAbove[j] has been read: it now carries this line's share down.
                if (lineBelow) {
                    VInt v = reinterpret_cast<VInt>(weighted * static_cast<unsigned>(vertical));
                    fromAbove[j] = (v + ((v >> 31) & 255)) >> 8;
                }
                // Within long lines, look every four samples whether the
                // group can still win.
                if (j % 4 == 0 && j > 0 && j < S &&
                    allReached(total + __builtin_convertvector(lineSum, VWide), best.error)) {
                    dropped = true;
                    break;
                }
            }
            if (dropped)
                break;
            total += __builtin_convertvector(lineSum, VWide);
            if (!lineBelow)
                break;
            if (allReached(total, best.error)) {
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            for (int l = 0; l < 8; ++l) {
                if (total[l] < best.error) {
                    best.error = total[l];
                    best.index = g * 8 + l;
                }
            }
        }
    }
    bool inexact = false;
    for (int l = 0; l < 8; ++l)
        inexact = inexact || outOfRange[l] != 0;
    return !inexact;
}

using KernelFunction = bool (*)(const short*, int, int, int, const int (*)[17], const int (*)[17],
                                int, int, int, Best&);

#define TORVANE_KERNELS(suffix, attribute)                                                         \
    attribute bool kernel4##suffix(const short* l, int n, int f, int e, const int(*er)[17],        \
                                   const int(*t)[17], int h, int v, int lim, Best& b) {            \
        return kernel<4>(l, n, f, e, er, t, h, v, lim, b);                                         \
    }                                                                                              \
    attribute bool kernel8##suffix(const short* l, int n, int f, int e, const int(*er)[17],        \
                                   const int(*t)[17], int h, int v, int lim, Best& b) {            \
        return kernel<8>(l, n, f, e, er, t, h, v, lim, b);                                         \
    }                                                                                              \
    attribute bool kernel16##suffix(const short* l, int n, int f, int e, const int(*er)[17],       \
                                    const int(*t)[17], int h, int v, int lim, Best& b) {           \
        return kernel<16>(l, n, f, e, er, t, h, v, lim, b);                                        \
    }

TORVANE_KERNELS(Generic, )
#if defined(__x86_64__) || defined(__i386__)
TORVANE_KERNELS(AVX2, __attribute__((target("avx2"))))
#endif

KernelFunction pickKernel(int s) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return s == 4 ? kernel4AVX2 : s == 8 ? kernel8AVX2 : kernel16AVX2;
#endif
    return s == 4 ? kernel4Generic : s == 8 ? kernel8Generic : kernel16Generic;
}

// The largest error magnitude whose squares, weighted 1 at the two ends and
// 2 elsewhere (2s in all), sum over one line within 32 unsigned bits.
int limitFor(int s) {
    double limit = std::floor(std::sqrt(4294967295.0 / (2.0 * s)));
    return static_cast<int>(limit) - 1;
}

// Only equal waveforms must hash equally (equality itself is then compared): four words of
// four samples at a time in independent chains, mixed at the end so that the low bits, which
// pick the table's slot, depend on every sample.
std::uint64_t hashOf(const short* values, int count) {
    std::uint64_t chains[4] = {14695981039346656037ull, 1099511628211ull, 0x9e3779b97f4a7c15ull,
                               0xc2b2ae3d27d4eb4full};
    int k = 0;
    for (; k + 16 <= count; k += 16) {
        for (int c = 0; c < 4; ++c) {
            std::uint64_t word;
            std::memcpy(&word, values + k + 4 * c, sizeof word);
            chains[c] = (chains[c] ^ word) * 0x100000001b3ull;
            chains[c] ^= chains[c] >> 29;
        }
    }
    std::uint64_t hash = chains[0] ^ (chains[1] * 3) ^ (chains[2] * 5) ^ (chains[3] * 7);
    for (; k < count; ++k)
        hash = (hash ^ static_cast<std::uint16_t>(values[k])) * 0x100000001b3ull;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

// Only the lines and samples of the option are read. False where an error is beyond what the
// lanes take in.
bool copyInputs(int lines, int s, const CandidateSearch::Position& position, int (*error)[17],
                int (*target)[17]) {
    for (int i = 0; i < lines; ++i) {
        for (int k = 0; k <= s; ++k) {
            int e = position.error[i][k];
            if (e > (1 << 30) || e < -(1 << 30))
                return false;
            error[i][k] = e;
            target[i][k] = position.target[i][k];
        }
    }
    return true;
}

// Beyond these the 32-bit products could wrap.
bool diffusionInRange(int h, int v) {
    return h >= 0 && h <= 32768 && v >= 0 && v <= 32768;
}

} // namespace

// ---- Option preparation ----------------------------------------------------

void CandidateSearch::clear() {
    // The largest table is kept for the next options: a text option's is 18 MB, whose pages
    // would otherwise be fresh ones to fault in at every restart.
    for (std::unique_ptr<Option>& option : options) {
        if (option != nullptr && option->laneCount > spareCount) {
            spareLanes = std::move(option->lanes);
            spareCount = option->laneCount;
        }
    }
    options.clear();
}

void CandidateSearch::addOption(int number, int s, int lines, const short* waveforms, int base,
                                const std::vector<int>& allowed, WorkerPool* pool, int threads) {
    if (static_cast<int>(options.size()) <= number)
        options.resize(static_cast<std::size_t>(number) + 1);
    auto option = std::make_unique<Option>();
    option->s = s;
    option->lines = lines;
    option->limit = limitFor(s);
    option->kernel = reinterpret_cast<void*>(pickKernel(s));
    int block = (s + 1) * lines;
    auto waveformOf = [&](int f) {
        return waveforms + base + static_cast<std::ptrdiff_t>(block) * f;
    };
    // A text option's 65536 waveforms take a while to hash and to lay out: with a pool, both
    // run in parts of this many candidates (the choice of representatives stays in order).
    constexpr int part = 1024;
    int count = static_cast<int>(allowed.size());
    auto forParts = [&](int items, auto&& work) {
        int parts = (items + part - 1) / part;
        auto one = [&](int p) { work(p * part, std::min(items, (p + 1) * part)); };
        if (pool != nullptr && threads != 1 && parts > 1)
            pool->run(parts, one, threads);
        else
            for (int p = 0; p < parts; ++p)
                one(p);
    };

    std::vector<std::uint64_t> hashes(static_cast<std::size_t>(count));
    forParts(count, [&](int first, int end) {
        for (int k = first; k < end; ++k)
            hashes[static_cast<std::size_t>(k)] =
                hashOf(waveformOf(allowed[static_cast<std::size_t>(k)]), block);
    });
    // The lowest candidate of each waveform, found through an open-addressed table of the
    // representatives so far (their places in allowed).
    std::size_t slots = 16;
    while (slots < 2 * static_cast<std::size_t>(count))
        slots *= 2;
    std::vector<int> table(slots, -1);
    for (int k = 0; k < count; ++k) {
        std::uint64_t hash = hashes[static_cast<std::size_t>(k)];
        const short* w = waveformOf(allowed[static_cast<std::size_t>(k)]);
        std::size_t slot = static_cast<std::size_t>(hash) & (slots - 1);
        bool duplicate = false;
        for (; table[slot] >= 0; slot = (slot + 1) & (slots - 1)) {
            int other = table[slot];
            if (hashes[static_cast<std::size_t>(other)] == hash &&
                std::memcmp(waveformOf(allowed[static_cast<std::size_t>(other)]), w,
                            sizeof(short) * block) == 0) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            continue;
        table[slot] = k;
        option->candidates.push_back(allowed[static_cast<std::size_t>(k)]);
    }
    while (!option->candidates.empty() && option->candidates.size() % 8 != 0)
        option->candidates.push_back(option->candidates.back());

    option->groups = static_cast<int>(option->candidates.size() / 8);
    // Every entry is written below: no zero-filling first.
    option->laneCount = option->candidates.size() * static_cast<std::size_t>(block);
    if (spareLanes != nullptr && spareCount >= option->laneCount) {
        option->lanes = std::move(spareLanes);
        option->laneCount = spareCount;
        spareCount = 0;
    } else {
        option->lanes.reset(new short[option->laneCount]);
    }
    short* lanes = option->lanes.get();
    forParts(option->groups, [&](int first, int end) {
        for (int g = first; g < end; ++g) {
            for (int lane = 0; lane < 8; ++lane) {
                const short* w =
                    waveformOf(option->candidates[static_cast<std::size_t>(g * 8 + lane)]);
                for (int k = 0; k < block; ++k)
                    lanes[(static_cast<std::size_t>(g) * block + k) * 8 + lane] = w[k];
            }
        }
    });
    options[static_cast<std::size_t>(number)] = std::move(option);
}

bool CandidateSearch::has(int number) const {
    return number >= 0 && number < static_cast<int>(options.size()) &&
           options[static_cast<std::size_t>(number)] != nullptr;
}

long CandidateSearch::work(int number) const {
    if (!has(number))
        return 0;
    const Option& option = *options[static_cast<std::size_t>(number)];
    return static_cast<long>(option.groups) * option.lines * (option.s + 1);
}

int CandidateSearch::representatives(int number) const {
    if (!has(number))
        return 0;
    const std::vector<int>& c = options[static_cast<std::size_t>(number)]->candidates;
    int count = static_cast<int>(c.size());
    // Padding repeats the last one.
    while (count > 1 &&
           c[static_cast<std::size_t>(count - 1)] == c[static_cast<std::size_t>(count - 2)])
        --count;
    return count;
}

// ---- Search -----------------------------------------------------------------

// One thread's share of a search: its own range of groups first, in ascending order, then
// what is left of the others'. A block can only win with an error below the bound it runs
// with, so the bound admits ties with any best that belongs to a higher candidate than the
// block's (the lower candidate wins a tie); the thread's own best, when lower than the block,
// drops ties. Each thread's result is its lowest error and, among equal errors, its lowest
// candidate: the threads' results then give the plain search's candidate.
CandidateSearch::Result CandidateSearch::runShare(Job& j) const {
    Result mine{j.bound, -1, false};
    const Option& option = *j.option;
    auto run = reinterpret_cast<KernelFunction>(option.kernel);
    int home = WorkerPool::threadIndex() % j.shares;
    for (int k = 0; k < j.shares; ++k) {
        int r = (home + k) % j.shares;
        if (!j.ranges[r].claimed.exchange(true, std::memory_order_relaxed)) {
            home = r;
            break;
        }
    }
    // The ranges that may still hold blocks, one bit each: a thread done with one range looks
    // here for the next instead of at every other range's counter (a cache line from another
    // processor each).
    std::uint64_t left = j.busyRanges.load(std::memory_order_relaxed);
    for (int r = home; left != 0;) {
        Job::Range& range = j.ranges[r];
        while (range.nextBlock.load(std::memory_order_relaxed) < range.blocks) {
            int b = range.nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (b >= range.blocks)
                break;
            int first = range.starts[b];
            int end = range.starts[b + 1];
            Best best{mine.error, -1};
            if (mine.index >= first * 8 && mine.error < UINT64_MAX)
                best.error = mine.error + 1;
            std::uint64_t others = j.sharedBest.load(std::memory_order_relaxed);
            if (others < UINT64_MAX && others + 1 < best.error)
                best.error = others + 1;
            if (!run(option.lanes.get(), option.lines, first, end, j.error, j.target,
                     j.horizontalDiffusion, j.verticalDiffusion, option.limit, best))
                mine.inexact = true;
            if (best.index < 0)
                continue;
            if (best.error < mine.error || mine.index < 0 || best.index < mine.index) {
                mine.error = best.error;
                mine.index = best.index;
            }
            std::uint64_t seen = j.sharedBest.load(std::memory_order_relaxed);
            while (mine.error < seen &&
                   !j.sharedBest.compare_exchange_weak(seen, mine.error, std::memory_order_relaxed))
                ;
        }
        std::uint64_t bit = std::uint64_t(1) << r;
        if ((left & bit) != 0)
            left = j.busyRanges.fetch_and(~bit, std::memory_order_relaxed);
        left &= ~bit;
        // The next range after this one (in the order of the threads' homes) that is left.
        if (left != 0) {
            std::uint64_t above = left & ~((bit << 1) - 1);
            r = __builtin_ctzll(above != 0 ? above : left);
        }
    }
    return mine;
}

// Each range in blocks that shrink towards its end: the first ones long (few hand-overs
// between threads), the last ones short, so that the threads, taking the blocks that are left
// of each other's ranges, all run out of work at about the same time.
const std::vector<int>& CandidateSearch::blockLayout(const Option& option, int threads) const {
    int shortestBlock = std::max(4, 64 / option.lines);
    std::lock_guard<std::mutex> lock(layoutMutex);
    std::vector<int>& layout = option.layouts[threads];
    if (!layout.empty())
        return layout;
    // Entry t: where range t's block starts begin in the table; entry threads: the end.
    layout.assign(static_cast<std::size_t>(threads) + 1, 0);
    for (int t = 0; t < threads; ++t) {
        layout[static_cast<std::size_t>(t)] = static_cast<int>(layout.size());
        int first = static_cast<int>(static_cast<long>(option.groups) * t / threads);
        int end = static_cast<int>(static_cast<long>(option.groups) * (t + 1) / threads);
        for (int g = first; g < end;) {
            layout.push_back(g);
            g += std::max(shortestBlock, (end - g) / 6);
            g = std::min(g, end);
        }
        layout.push_back(end);
    }
    layout[static_cast<std::size_t>(threads)] = static_cast<int>(layout.size());
    return layout;
}

int CandidateSearch::fallBack() {
    fallbackCount.fetch_add(1, std::memory_order_relaxed);
    return -1;
}

int CandidateSearch::search(int number, const Position& position, std::uint64_t bound,
                            WorkerPool* pool, int threads) {
    const Option& option = *options[static_cast<std::size_t>(number)];
    int s = option.s;
    int h = position.horizontalDiffusion;
    int v = position.verticalDiffusion;
    if (!diffusionInRange(h, v) || option.groups == 0)
        return fallBack();
    int error[8][17];
    int target[8][17];
    if (!copyInputs(option.lines, s, position, error, target))
        return fallBack();

    Result result;
    if (pool == nullptr)
        threads = 1;
    threads = std::min(threads, pool != nullptr ? pool->threads() : 1);
    if (threads <= 1 || option.groups < 32) {
        Best best{bound, -1};
        auto run = reinterpret_cast<KernelFunction>(option.kernel);
        bool exact = run(option.lanes.get(), option.lines, 0, option.groups, error, target, h, v,
                         option.limit, best);
        result = Result{best.error, best.index, !exact};
    } else {
        threads = std::min(threads, Job::largestShare);
        Job j;
        j.option = &option;
        j.error = error;
        j.target = target;
        j.horizontalDiffusion = h;
        j.verticalDiffusion = v;
        j.bound = bound;
        j.shares = threads;
        const std::vector<int>& layout = blockLayout(option, threads);
        for (int t = 0; t < threads; ++t) {
            Job::Range& range = j.ranges[t];
            range.starts = layout.data() + layout[static_cast<std::size_t>(t)];
            range.blocks =
                layout[static_cast<std::size_t>(t) + 1] - layout[static_cast<std::size_t>(t)] - 1;
        }
        j.sharedBest.store(UINT64_MAX, std::memory_order_relaxed);
        j.busyRanges.store(threads == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << threads) - 1,
                           std::memory_order_relaxed);
        Result results[Job::largestShare];
        std::thread::id caller = std::this_thread::get_id();
        bool alongsideDone = position.alongside == nullptr;
        pool->run(
            threads,
            [&](int share) {
                // The others meanwhile start on their ranges, and take this one's if it is late.
                if (std::this_thread::get_id() == caller && !alongsideDone) {
                    alongsideDone = true;
                    position.alongside(position.alongsideContext);
                }
                results[share] = runShare(j);
            },
            threads);
        if (!alongsideDone)
            position.alongside(position.alongsideContext);
        result = Result{bound, -1, false};
        for (int t = 0; t < threads; ++t) {
            const Result& r = results[t];
            result.inexact = result.inexact || r.inexact;
            if (r.index >= 0 && (result.index < 0 || r.error < result.error ||
                                 (r.error == result.error && r.index < result.index))) {
                result.error = r.error;
                result.index = r.index;
            }
        }
    }
    if (result.inexact || result.index < 0)
        return fallBack();
    return option.candidates[static_cast<std::size_t>(result.index)];
}

// ---- A run of positions -----------------------------------------------------

// A seat's search of the first block of its own range at the next position, done while the
// position before ends, with the best so far of that one taken for its winner.
struct CandidateSearch::Ahead {
    bool ready = false;
    bool exact = true;
    Best best{UINT64_MAX, -1};
};

bool CandidateSearch::sharesRows(int number, int threads) const {
    return has(number) && threads > 1 && threads <= RowJob::largestShare &&
           options[static_cast<std::size_t>(number)]->groups >= 32;
}

CandidateSearch::RowOutcome
CandidateSearch::searchRow(int number, RowRun& run, int positions, int horizontalDiffusion,
                           int verticalDiffusion, WorkerPool& pool, int threads,
                           std::chrono::steady_clock::time_point deadline) {
    RowOutcome outcome;
    if (positions <= 0)
        return outcome;
    if (!diffusionInRange(horizontalDiffusion, verticalDiffusion)) {
        outcome.plain = true;
        fallBack();
        return outcome;
    }
    const Option& option = *options[static_cast<std::size_t>(number)];
    RowJob j;
    j.option = &option;
    j.positions = positions;
    j.shares = std::max(1, std::min({threads, pool.threads(), RowJob::largestShare}));
    j.horizontalDiffusion = horizontalDiffusion;
    j.verticalDiffusion = verticalDiffusion;
    j.timed = deadline != std::chrono::steady_clock::time_point::max();
    j.deadline = deadline;
    j.winners.assign(static_cast<std::size_t>(positions), -1);
    const std::vector<int>& layout = blockLayout(option, j.shares);
    for (int t = 0; t < j.shares; ++t) {
        RowJob::Range& range = j.ranges[t];
        range.starts = layout.data() + layout[static_cast<std::size_t>(t)];
        range.blocks =
            layout[static_cast<std::size_t>(t) + 1] - layout[static_cast<std::size_t>(t)] - 1;
    }
    pool.run(
        j.shares, [&](int seat) { rowSeat(j, run, seat); }, j.shares);
    std::uint64_t completed = j.completed.load(std::memory_order_acquire);
    outcome.settled = static_cast<int>(completed & RowJob::countMask);
    outcome.plain = (completed & RowJob::plainBit) != 0;
    if (outcome.plain)
        fallBack();
    return outcome;
}

// One thread's part in a run: from position to position until the run ends. Seat 0 is the
// calling thread's, which also settles every position; a seat that comes late starts from the
// row as it was and brings its copy up to the positions already done.
void CandidateSearch::rowSeat(RowJob& j, RowRun& run, int seat) const {
    bool caller = seat == 0;
    std::uint64_t state = j.completed.load(std::memory_order_acquire);
    if (!caller) {
        if ((state & RowJob::endBit) != 0)
            return;
        run.begin(seat);
    }
    const Option& option = *j.option;
    auto kernel = reinterpret_cast<KernelFunction>(option.kernel);
    int applied = 0; // positions whose winners this seat's copy holds
    int settled = 0;
    // The last winner comes with the count (but for the end before a position that needs the
    // plain search): only a seat that fell behind reads the others.
    auto winnerOf = [&](int p) {
        return p + 1 == static_cast<int>(state & RowJob::countMask) &&
                       (state & RowJob::plainBit) == 0
                   ? static_cast<int>(state >> 32)
                   : j.winners[static_cast<std::size_t>(p)];
    };
    int error[8][17];
    int target[8][17];
    std::uint64_t bound = UINT64_MAX;
    bool exact = true;
    int prepared = -1; // the position whose inputs error and target hold
    int guess = -1;    // the winner of position `applied` the copy holds ahead of time
    Ahead ahead;
    try {
        for (;;) {
            int done = static_cast<int>(state & RowJob::countMask);
            if (guess >= 0) {
                if (applied < done && winnerOf(applied) == guess) {
                    ++applied;
                } else {
                    run.restore(seat);
                    prepared = -1;
                }
                guess = -1;
            }
            if (prepared != done)
                ahead.ready = false;
            for (; applied < done; ++applied)
                run.advance(seat, applied, winnerOf(applied));
            if ((state & RowJob::endBit) != 0) {
                for (; caller && settled < done; ++settled)
                    run.settle(settled, winnerOf(settled));
                return;
            }
            if (prepared != done) {
                Position position{};
                bound = run.inputs(seat, done, position);
                exact = copyInputs(option.lines, option.s, position, error, target);
                prepared = done;
            }
            rowPosition(j, done, seat, error, target, bound, exact, ahead);
            ahead.ready = false;
            // The calling thread settles the positions done once it has run out of blocks,
            // while the others finish the position's last ones.
            for (; caller && settled < done; ++settled)
                run.settle(settled, winnerOf(settled));
            // The others, meanwhile, take the best so far for the winner and search the first
            // block of their own range at the next position with it: usually the guess is
            // right, and the block is done when the position is published.
            if (!caller && done + 1 < j.positions) {
                std::uint64_t best = j.best[done & 1].value.load(std::memory_order_relaxed);
                if (best != UINT64_MAX && j.completed.load(std::memory_order_relaxed) == state) {
                    guess = option.candidates[static_cast<std::size_t>(best & 0xffff)];
                    run.keep(seat, done);
                    run.advance(seat, done, guess);
                    Position position{};
                    bound = run.inputs(seat, done + 1, position);
                    exact = copyInputs(option.lines, option.s, position, error, target);
                    prepared = done + 1;
                    if (exact) {
                        const RowJob::Range& home = j.ranges[seat % j.shares];
                        ahead.best = Best{bound, -1};
                        ahead.exact = kernel(option.lanes.get(), option.lines, home.starts[0],
                                             home.starts[1], error, target, j.horizontalDiffusion,
                                             j.verticalDiffusion, option.limit, ahead.best);
                        ahead.ready = true;
                    }
                }
            }
            for (int spins = 0;; ++spins) {
                std::uint64_t now = j.completed.load(std::memory_order_acquire);
                if (now != state) {
                    state = now;
                    break;
                }
                if (j.abandoned.load(std::memory_order_relaxed))
                    return;
                WorkerPool::pause(spins);
            }
        }
    } catch (...) {
        j.abandoned.store(true, std::memory_order_relaxed);
        throw;
    }
}

// The blocks of position p that are left, this seat's own range first, as runShare takes them;
// the thread that finishes the position's last block publishes the winner.
void CandidateSearch::rowPosition(RowJob& j, int p, int seat, const int (*error)[17],
                                  const int (*target)[17], std::uint64_t bound, bool exact,
                                  const Ahead& ahead) const {
    const Option& option = *j.option;
    auto run = reinterpret_cast<KernelFunction>(option.kernel);
    std::uint64_t stamp = static_cast<std::uint64_t>(p) + 1;
    std::uint64_t all = (std::uint64_t(1) << j.shares) - 1;
    RowJob::Lowest& shared = j.best[p & 1];
    // The ranges that may hold blocks; 0 when the position is over.
    auto busyMask = [&](std::uint64_t word) {
        std::uint64_t s = word >> 32;
        return s < stamp ? all : s == stamp ? word & RowJob::low : 0;
    };
    std::uint64_t left = all;
    for (int r = seat % j.shares; left != 0;) {
        RowJob::Range& range = j.ranges[r];
        std::uint64_t word = range.word.load(std::memory_order_relaxed);
        for (;;) {
            std::uint64_t s = word >> 32;
            std::uint64_t taken = s < stamp ? 0 : (word >> 16) & 0xffff;
            if (s > stamp || static_cast<int>(taken) >= range.blocks)
                break;
            std::uint64_t claimed =
                s < stamp ? stamp << 32 | std::uint64_t(1) << 16 : word + (std::uint64_t(1) << 16);
            if (!range.word.compare_exchange_weak(word, claimed, std::memory_order_relaxed))
                continue;
            int b = static_cast<int>(taken);
            int first = range.starts[b];
            int end = range.starts[b + 1];
            Best best{bound, -1};
            bool blockExact = exact;
            std::uint64_t value = shared.value.load(std::memory_order_relaxed);
            if (ahead.ready && b == 0 && r == seat % j.shares) {
                // Searched ahead with the bound alone: the block's lowest below it, which is
                // what the position's winner needs of the block as well.
                best = ahead.best;
                blockExact = ahead.exact;
            } else if (exact) {
                // Ties with the best so far go to the lower candidate: they can win here only
                // where that one comes after this block's first.
                if (value != UINT64_MAX) {
                    std::uint64_t limit =
                        (value >> 16) + (static_cast<int>(value & 0xffff) >= first * 8 ? 1 : 0);
                    best.error = std::min(best.error, limit);
                }
                blockExact = run(option.lanes.get(), option.lines, first, end, error, target,
                                 j.horizontalDiffusion, j.verticalDiffusion, option.limit, best);
            }
            if (!blockExact)
                shared.inexact.store(true, std::memory_order_relaxed);
            if (best.index >= 0) {
                std::uint64_t mine = best.error << 16 | static_cast<std::uint64_t>(best.index);
                while (mine < value &&
                       !shared.value.compare_exchange_weak(value, mine, std::memory_order_relaxed))
                    ;
            }
            // The position's results reach the thread that finishes the last block. A block
            // held keeps the position open, so the range's stamp is this position's.
            word = range.word.fetch_add(1, std::memory_order_acq_rel) + 1;
            if (static_cast<int>(word & 0xffff) == range.blocks) {
                std::uint64_t count = j.rangesDone.load(std::memory_order_relaxed);
                std::uint64_t next;
                do
                    next = (count >> 32 == stamp ? count + 1 : stamp << 32 | 1);
                while (!j.rangesDone.compare_exchange_weak(count, next, std::memory_order_acq_rel));
                if (static_cast<int>(next & RowJob::low) == j.shares) {
                    completePosition(j, p);
                    return;
                }
            }
        }
        // The range is done with (or the position is over): off the mask, and on to the next
        // range that may have blocks, after this one in the order of the threads' homes.
        std::uint64_t bit = std::uint64_t(1) << r;
        std::uint64_t busy = j.busy.load(std::memory_order_relaxed);
        for (;;) {
            left = busyMask(busy);
            if ((left & bit) == 0 || (word >> 32) > stamp)
                break;
            if (j.busy.compare_exchange_weak(busy, stamp << 32 | (left & ~bit),
                                             std::memory_order_relaxed)) {
                left &= ~bit;
                break;
            }
        }
        if ((word >> 32) > stamp)
            return;
        left &= ~bit;
        if (left != 0) {
            std::uint64_t above = left & ~((bit << 1) - 1);
            r = __builtin_ctzll(above != 0 ? above : left);
        }
    }
}

// Publishes position p's winner and readies the next position, or ends the run: after the last
// position, at the deadline, or before a position the lanes could not search exactly.
void CandidateSearch::completePosition(RowJob& j, int p) const {
    RowJob::Lowest& shared = j.best[p & 1];
    std::uint64_t best = shared.value.load(std::memory_order_relaxed);
    std::uint64_t state;
    if (shared.inexact.load(std::memory_order_relaxed) || best == UINT64_MAX) {
        state = static_cast<std::uint64_t>(p) | RowJob::endBit | RowJob::plainBit;
    } else {
        int winner = j.option->candidates[static_cast<std::size_t>(best & 0xffff)];
        j.winners[static_cast<std::size_t>(p)] = winner;
        bool end =
            p + 1 == j.positions || (j.timed && std::chrono::steady_clock::now() >= j.deadline);
        state = static_cast<std::uint64_t>(winner) << 32 | static_cast<std::uint64_t>(p + 1) |
                (end ? RowJob::endBit : 0);
        RowJob::Lowest& following = j.best[(p + 1) & 1];
        following.value.store(UINT64_MAX, std::memory_order_relaxed);
        following.inexact.store(false, std::memory_order_relaxed);
    }
    j.completed.store(state, std::memory_order_release);
}
