#include "model/cga_matcher.h"
#include "model/lookahead_search.h"
#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "model/refine_search.h"
#include "support/exception.h"
#include "support/worker_pool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The incremental match: startMatch prepares the target signal, the
// candidate waveforms and the planes; each step matches one row group under
// one option, greedily position by position, diffusing the error one carrier
// cycle ahead and down to the next scanline.
//
// Sections: preparation; the candidate searches; one step.

namespace {

constexpr std::uint64_t noError = std::numeric_limits<std::uint64_t>::max();

// Inner-loop iterations of a search below which another thread costs more in
// hand-overs than it saves.
constexpr long minimumThreadWork = 4096;

// The filter both signals go through: taps -1, 2, 6, 2, -1 (gain 8),
// centred on v[2].
int filtered(const int* v) {
    return 2 * (v[1] + 3 * v[2] + v[3]) - v[0] - v[4];
}

// Truncating toward zero, as the fixed-point shares are defined.
std::int64_t share(int diffusion, int weight, std::int64_t e) {
    return static_cast<std::int64_t>(diffusion) * weight * e / 256;
}

} // namespace

// ---- Preparation ------------------------------------------------------------

void CGAMatcher::buildSkipTable() {
    for (int ch = 0; ch < 256; ++ch)
        skipTable[ch] = 0;
    if (!settings_.usesRom())
        return;
    auto allowOnly = [&](std::initializer_list<int> codes) {
        for (int ch = 0; ch < 256; ++ch)
            skipTable[ch] = 1;
        for (int ch : codes)
            skipTable[ch] = 0;
    };
    switch (settings_.palette) {
    case 0:
        allowOnly({0xdd});
        return;
    case 1:
        allowOnly({0x13, 0x55});
        return;
    case 2:
        allowOnly({0x13, 0x55, 0xb0, 0xb1});
        return;
    default:
        break;
    }
    // Character set 3: every character whose examined lines differ from
    // blank, solid, and from each lower character and its inverse.
    int lines = settings_.characterHeight > 1 ? settings_.characterHeight : 1;
    const Byte* font = rom.data() + 6144;
    for (int ch = 0; ch < 256; ++ch) {
        const Byte* glyph = font + 8 * ch;
        bool blank = true;
        bool solid = true;
        for (int g = 0; g < lines; ++g) {
            blank = blank && glyph[g] == 0;
            solid = solid && glyph[g] == 255;
        }
        bool skip = blank || solid;
        for (int lower = 0; lower < ch && !skip; ++lower) {
            const Byte* other = font + 8 * lower;
            bool same = true;
            bool inverse = true;
            for (int g = 0; g < lines; ++g) {
                same = same && glyph[g] == other[g];
                inverse = inverse && glyph[g] == static_cast<Byte>(~other[g]);
            }
            skip = same || inverse;
        }
        skipTable[ch] = skip ? 1 : 0;
    }
}

void CGAMatcher::buildTarget() {
    targetPlane_ = Bitmap<short>(width + 1, height);
    std::vector<Byte> encoded(static_cast<std::size_t>(width) + 5);
    std::vector<int> b(static_cast<std::size_t>(width) + 5);
    for (int y = 0; y < height; ++y) {
        decoder->encodeLine(encoded.data(), paddedPicture.row(y), width + 5);
        for (int k = 0; k < width + 5; ++k)
            b[static_cast<std::size_t>(k)] = encoded[static_cast<std::size_t>(k)];
        short* target = targetPlane_.row(y);
        for (int x = 0; x <= width; ++x)
            target[x] = static_cast<short>(filtered(b.data() + x));
    }
}

void CGAMatcher::buildWaveforms() {
    auto build = [&](int c, int first, int end) {
        int s = samplesFor(c);
        for (int i = first; i < end; ++i) {
            for (int m = 0; m < linesPerRow; ++m) {
                // The candidate with the ends of its repetitions on both
                // sides, as if it were repeated along the scanline.
                Byte buffer[22];
                drawCandidate(c, buffer + 3, i, m);
                for (int k = 0; k < 3; ++k) {
                    buffer[k] = buffer[s + k];
                    buffer[s + 3 + k] = buffer[3 + k];
                }
                int level[21];
                for (int u = 0; u <= s + 4; ++u)
                    level[u] = table->level(buffer[u], buffer[u + 1], (u + 1) & 3);
                short* out = waveforms.data() + waveformIndex(c, i, m, 0);
                for (int j = 0; j <= s; ++j)
                    out[j] = static_cast<short>(filtered(level + j));
            }
        }
    };
    // A text option's 65536 candidates are a good share of a match's time on one thread: the
    // fast form builds them on the pool, a block of candidates a part.
    constexpr int block = 1024;
    for (int c = firstOption; c < optionEnd; ++c) {
        int count = candidatesFor(c);
        if (count < 2 * block || searchForm != SearchForm::fast) {
            build(c, 0, count);
            continue;
        }
        workerPool().run(
            (count + block - 1) / block,
            [&](int part) { build(c, part * block, std::min(count, (part + 1) * block)); },
            threadCount);
    }
}

void CGAMatcher::startMatch() {
    if (table == nullptr || decoder == nullptr)
        throw Exception(String("The matcher has no composite table or decoder"));
    Mode mode = settings_.mode;
    int background = settings_.background;
    bool text = settings_.usesRom();
    if (text)
        loadRom();
    if (!text)
        linesPerRow = 1;
    else if (settings_.characterHeight == MatcherSettings::doubledHeight)
        linesPerRow = 2;
    else
        linesPerRow = settings_.characterHeight;
    buildSkipTable();
    buildTarget();

    switch (mode) {
    case Mode::text40:
        firstOption = 80;
        break;
    case Mode::text80:
        firstOption = 81;
        break;
    case Mode::graphics1bpp:
        firstOption = 64 + (background & 15);
        break;
    default:
        firstOption = (background & 15) + 16 * settings_.palette;
        break;
    }
    optionEnd = firstOption + 1;
    bool autoBackground = background == MatcherSettings::autoBackground;
    if (autoBackground && mode == Mode::graphics1bpp) {
        firstOption = 64;
        optionEnd = 80;
    }
    if (autoBackground && mode == Mode::graphics2bpp) {
        firstOption = 0;
        optionEnd = 64;
    }
    if (mode == Mode::automatic) {
        firstOption = 0;
        optionEnd = 81;
    }
    int last = optionEnd - 1;

    // At each position one solid cell per attribute whose colours are equal:
    // the lowest candidate of that attribute the character set allows.
    for (int attribute = 0; attribute < 256; ++attribute) {
        solidCandidate[attribute] = -1;
        if ((attribute & 15) != (attribute >> 4))
            continue;
        for (int ch = 0; ch < 256; ++ch) {
            if (mode == Mode::automatic || skipTable[ch] == 0) {
                solidCandidate[attribute] = (attribute << 8) | ch;
                break;
            }
        }
    }

    // Only the options of this match get waveforms; the table stays as large
    // as the largest match so far, so restarts do not allocate.
    int entries =
        waveformIndex(last, candidatesFor(last) - 1, linesPerRow - 1, samplesFor(last)) + 1;
    if (waveforms.count() < entries)
        waveforms = Array<short>(entries);
    buildWaveforms();
    fastSearch.clear();
    trialsRow = -1;
    trialsStartedRow = -1;
    underWay = false;

    colourPlane_.fill(mode == Mode::graphics1bpp ? 0 : static_cast<Byte>(background & 15));
    positionStep = positionStepFor(last);
    int groups = height / linesPerRow;
    vram_ = Array<unsigned short>((width / positionStep) * groups);
    currentRow = 0;
    totalMatchRows = groups * linesPerRow;
    // A picture lower than one row group has nothing to match.
    active = groups > 0;
    errorPlane = Bitmap<int>(width + 5, height + 1);
    trialPlane = Bitmap<int>(samplesFor(last) + 5, linesPerRow + 1);
    scratchRow = Array<int>(width + 5);
    if (observer != nullptr)
        observer->patternSet().clear();
    currentOption = firstOption;
    bestRowError = noError;
    searching = optionEnd > firstOption + 1;
    refineSearch.reset();
    optionErrors.clear();
    optionCandidates.clear();
    if (settings_.search == Search::refine && searching)
        optionErrors.assign(static_cast<std::size_t>(groups) * (optionEnd - firstOption), noError);
}

// ---- The candidate searches ------------------------------------------------

bool CGAMatcher::candidateAllowed(int option, int f) const {
    if (option < 80)
        return true;
    if (settings_.mode != Mode::automatic && skipTable[f & 255] != 0)
        return false;
    int attribute = f >> 8;
    // Every candidate of such an attribute shows the same solid cell.
    if ((attribute & 15) == (attribute >> 4))
        return f == solidCandidate[attribute];
    return true;
}

// The trial error of candidate f at position x, exact: the weighted squared
// errors of its samples with the diffused error, as the candidate itself
// would spread it over the position.
std::uint64_t CGAMatcher::trialError(const RowContext& row, int x, int f) const {
    int c = row.option;
    int s = samplesFor(c);
    int lines = linesPerRow;
    Bitmap<int>& scratch = *row.trial;
    for (int i = 0; i <= lines; ++i)
        std::memset(scratch.row(i), 0, sizeof(int) * (s + 5));
    const short* wave = waveforms.data() + waveformIndex(c, f, 0, 0);
    std::uint64_t sum = 0;
    for (int i = 0; i < lines; ++i) {
        int* trial = scratch.row(i);
        int* below = scratch.row(i + 1);
        const int* error = row.error[i] + x;
        const short* target = targetPlane_.row(currentRow + i) + x;
        for (int j = 0; j <= s; ++j) {
            int w = j == 0 || j == s ? 1 : 2;
            std::int64_t e = (static_cast<std::int64_t>(trial[j]) + error[j]) / 8 + target[j] -
                             wave[(s + 1) * i + j];
            sum += static_cast<std::uint64_t>(w * e * e);
            trial[j + 4] += static_cast<int>(share(settings_.horizontalDiffusion, w, e));
            below[j] += static_cast<int>(share(settings_.verticalDiffusion, w, e));
        }
    }
    return sum;
}

// The reference search: every allowed candidate in turn; ties keep the lower.
int CGAMatcher::searchPlain(const RowContext& row, int x) const {
    int c = row.option;
    int count = candidatesFor(c);
    int best = 0;
    std::uint64_t bestError = noError;
    for (int f = 0; f < count; ++f) {
        if (!candidateAllowed(c, f))
            continue;
        std::uint64_t error = trialError(row, x, f);
        if (error < bestError) {
            bestError = error;
            best = f;
        }
    }
    return best;
}

void CGAMatcher::prepareFastSearch(int c) {
    if (fastSearch.has(c))
        return;
    std::vector<int> allowed;
    for (int f = 0; f < candidatesFor(c); ++f) {
        if (candidateAllowed(c, f))
            allowed.push_back(f);
    }
    fastSearch.addOption(c, samplesFor(c), linesPerRow, waveforms.data(), waveformIndex(c, 0, 0, 0),
                         allowed, &workerPool(), threadCount);
}

int CGAMatcher::searchFast(RowContext& row, int x, int threads, Pending* pending) {
    int c = row.option;
    CandidateSearch::Position position;
    if (pending != nullptr && pending->x >= 0) {
        position.alongside = [](void* context) { static_cast<Pending*>(context)->show(); };
        position.alongsideContext = pending;
    }
    for (int i = 0; i < linesPerRow; ++i) {
        position.error[i] = row.error[i] + x;
        position.target[i] = targetPlane_.row(currentRow + i) + x;
    }
    position.horizontalDiffusion = settings_.horizontalDiffusion;
    position.verticalDiffusion = settings_.verticalDiffusion;
    // Neighbouring positions often want the same candidate: its error bounds
    // the search from the start.
    std::uint64_t bound = noError;
    if (row.seed >= 0 && c >= 80) {
        std::uint64_t seedError = trialError(row, x, row.seed);
        if (seedError < noError)
            bound = seedError + 1;
    }
    int best = fastSearch.search(c, position, bound, &workerPool(), threads);
    if (pending != nullptr)
        pending->show();
    if (best < 0)
        best = searchPlain(row, x);
    row.seed = best;
    return best;
}

int CGAMatcher::searchThreads(int c) const {
    int threads = threadCount > 0 ? threadCount : workerPool().threads();
    // Each position costs a hand-over to every thread and back: a thread
    // pays only for a good share of work.
    long share = fastSearch.work(c) / minimumThreadWork;
    if (threadCount == 0 && share < threads)
        threads = static_cast<int>(std::max(1L, share));
    return threads;
}

WorkerPool& CGAMatcher::workerPool() const {
    return pool != nullptr ? *pool : WorkerPool::shared();
}

// ---- One step ------------------------------------------------------------------

CGAMatcher::RowContext CGAMatcher::planeContext(int option) {
    RowContext row;
    row.option = option;
    for (int i = 0; i <= linesPerRow; ++i)
        row.error[i] = errorPlane.row(currentRow + i);
    row.trial = &trialPlane;
    return row;
}

void CGAMatcher::showAndStore(int x, int best) {
    int c = currentOption;
    int s = samplesFor(c);
    PatternSet* patterns = observer != nullptr && !searching ? &observer->patternSet() : nullptr;
    for (int i = 0; i < linesPerRow; ++i) {
        Byte* row = colourPlane_.row(currentRow + i);
        drawCandidate(c, row + x + 7, best, i);
        // Only the settling step shows the picture for good: the windows of
        // options that were merely tried are not part of it.
        if (patterns == nullptr)
            continue;
        for (int k = 0; k < s; ++k) {
            std::uint32_t key = 0;
            for (int t = 0; t < 8; ++t)
                key |= static_cast<std::uint32_t>(row[x + k + t]) << (4 * t);
            patterns->insert(key, (x + k + 9) & 3);
        }
    }
    int step = positionStepFor(c);
    int index = (width / step) * (currentRow / linesPerRow) + x / step;
    if (c >= 80) {
        vram_[index] = static_cast<unsigned short>(best);
    } else {
        // Samples 0-3 of the word go to bits 7-4, 4-7 to 3-0, 8-11 to
        // 15-12 and 12-15 to 11-8: the low byte then the high byte are the
        // card's display bytes in screen order, leftmost pixel high. Earlier
        // options tried on this row group left their own nibbles here.
        int shift = (x & 12) ^ 4;
        vram_[index] =
            static_cast<unsigned short>((vram_[index] & ~(15 << shift)) | (best << shift));
    }
}

std::uint64_t CGAMatcher::diffuse(const RowContext& row, int x, int best) const {
    int c = row.option;
    int s = samplesFor(c);
    const short* wave = waveforms.data() + waveformIndex(c, best, 0, 0);
    std::uint64_t rowError = 0;
    for (int i = 0; i < linesPerRow; ++i) {
        int* error = row.error[i] + x;
        int* below = row.error[i + 1] + x;
        const short* target = targetPlane_.row(currentRow + i) + x;
        for (int j = 0; j <= s; ++j) {
            int w = j == 0 || j == s ? 1 : 2;
            std::int64_t e = error[j] / 8 + target[j] - wave[(s + 1) * i + j];
            rowError += static_cast<std::uint64_t>(w * e * e);
            error[j + 4] += static_cast<int>(share(settings_.horizontalDiffusion, w, e));
            below[j] += static_cast<int>(share(settings_.verticalDiffusion, w, e));
        }
    }
    return rowError;
}

class CGAMatcher::TextRowRun final : public CandidateSearch::RowRun {
public:
    TextRowRun(CGAMatcher& matcher, RowSearch& search)
        : m(matcher), search(search), first(search.x), s(samplesFor(search.row.option)),
          seed(search.row.seed) {}

    void begin(int seat) override {
        RowSeat& own = m.rowSeats[static_cast<std::size_t>(seat)];
        std::size_t count = static_cast<std::size_t>(m.width + 5 - first);
        for (int i = 0; i <= m.linesPerRow; ++i)
            std::memcpy(own.row.error[i] + first, m.rowStart.row(i) + first, sizeof(int) * count);
        own.row.seed = seed;
    }

    std::uint64_t inputs(int seat, int p, CandidateSearch::Position& position) override {
        const RowContext& row = context(seat);
        int x = first + p * s;
        for (int i = 0; i < m.linesPerRow; ++i) {
            position.error[i] = row.error[i] + x;
            position.target[i] = m.targetPlane_.row(m.currentRow + i) + x;
            // The next position's target, read by every thread, on its way meanwhile.
            if (x + 2 * s <= m.width) {
                __builtin_prefetch(position.target[i] + s);
                __builtin_prefetch(position.target[i] + 2 * s);
            }
        }
        // Neighbouring positions often want the same candidate: its error bounds the search
        // from the start.
        if (row.seed < 0)
            return noError;
        std::uint64_t seedError = m.trialError(row, x, row.seed);
        return seedError < noError ? seedError + 1 : noError;
    }

    void advance(int seat, int p, int winner) override {
        int x = first + p * s;
        if (seat != 0) {
            RowContext& row = m.rowSeats[static_cast<std::size_t>(seat)].row;
            m.diffuse(row, x, winner);
            row.seed = winner;
            return;
        }
        if (search.best != nullptr)
            search.best[x / s] = winner;
        search.rowError += m.diffuse(search.row, x, winner);
        search.row.seed = winner;
        search.x = x + s;
    }

    void keep(int seat, int p) override {
        RowSeat& own = m.rowSeats[static_cast<std::size_t>(seat)];
        own.keptX = first + p * s;
        own.keptSeed = own.row.seed;
        // diffuse writes samples x + 4 to x + s + 4 of the lines and x to x + s of the rows
        // below them.
        for (int i = 0; i <= m.linesPerRow; ++i)
            std::memcpy(own.kept.row(i), own.row.error[i] + own.keptX, sizeof(int) * (s + 5));
    }

    void restore(int seat) override {
        RowSeat& own = m.rowSeats[static_cast<std::size_t>(seat)];
        for (int i = 0; i <= m.linesPerRow; ++i)
            std::memcpy(own.row.error[i] + own.keptX, own.kept.row(i), sizeof(int) * (s + 5));
        own.row.seed = own.keptSeed;
    }

    void settle(int p, int winner) override {
        if (search.best == nullptr)
            m.showAndStore(first + p * s, winner);
    }

private:
    const RowContext& context(int seat) const {
        return seat == 0 ? search.row : m.rowSeats[static_cast<std::size_t>(seat)].row;
    }

    CGAMatcher& m;
    RowSearch& search;
    int first; // the run's first position
    int s;
    int seed; // the row's seed as the run began
};

bool CGAMatcher::searchRowRun(RowSearch& search, int end,
                              std::chrono::steady_clock::time_point deadline) {
    RowContext& row = search.row;
    int c = row.option;
    int s = samplesFor(c);
    int seats = std::min(search.threads, workerPool().threads());
    if (static_cast<int>(rowSeats.size()) < seats)
        rowSeats.resize(static_cast<std::size_t>(seats));
    for (int k = 1; k < seats; ++k) {
        RowSeat& seat = rowSeats[static_cast<std::size_t>(k)];
        if (seat.error.width() != width + 5 || seat.error.height() != linesPerRow + 1)
            seat.error = Bitmap<int>(width + 5, linesPerRow + 1);
        if (seat.trial.width() != s + 5 || seat.trial.height() != linesPerRow + 1) {
            seat.trial = Bitmap<int>(s + 5, linesPerRow + 1);
            seat.kept = Bitmap<int>(s + 5, linesPerRow + 1);
        }
        seat.row = RowContext();
        seat.row.option = c;
        for (int i = 0; i <= linesPerRow; ++i)
            seat.row.error[i] = seat.error.row(i);
        seat.row.trial = &seat.trial;
    }
    if (rowStart.width() != width + 5 || rowStart.height() != linesPerRow + 1)
        rowStart = Bitmap<int>(width + 5, linesPerRow + 1);
    while (search.x < end) {
        int x = search.x;
        for (int i = 0; i <= linesPerRow; ++i)
            std::memcpy(rowStart.row(i) + x, row.error[i] + x,
                        sizeof(int) * static_cast<std::size_t>(width + 5 - x));
        TextRowRun run(*this, search);
        CandidateSearch::RowOutcome outcome =
            fastSearch.searchRow(c, run, (end - x) / s, settings_.horizontalDiffusion,
                                 settings_.verticalDiffusion, workerPool(), seats, deadline);
        if (outcome.plain) {
            x = search.x;
            int b = searchPlain(row, x);
            row.seed = b;
            if (search.best != nullptr)
                search.best[x / s] = b;
            else
                showAndStore(x, b);
            search.rowError += diffuse(row, x, b);
            search.x = x + s;
        }
        if (search.x < end && deadline != std::chrono::steady_clock::time_point::max() &&
            std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return true;
}

bool CGAMatcher::searchPositions(RowSearch& search,
                                 std::chrono::steady_clock::time_point deadline) {
    RowContext& row = search.row;
    int s = samplesFor(row.option);
    int step = positionStepFor(row.option);
    int end = width / step * step;
    bool fast = searchForm == SearchForm::fast;
    bool lookingAhead = settings_.search == Search::lookahead && settings_.lookaheadPositions > 1;
    // Only a text option's positions or a lookahead's take long enough to look at the clock
    // between them; the other rows take a fraction of a millisecond.
    bool timed = deadline != std::chrono::steady_clock::time_point::max() &&
                 (row.option >= 80 || lookingAhead);
    // One per call: the option trials search rows on several threads at once.
    LookaheadSearch lookahead;
    // A text row shows each winner while the pool searches the next position.
    Pending pending;
    pending.matcher = this;
    bool deferred = search.best == nullptr && fast && !lookingAhead && row.option >= 80;
    if (fast && !lookingAhead && row.option >= 80 &&
        fastSearch.sharesRows(row.option, std::min(search.threads, workerPool().threads())))
        return searchRowRun(search, end,
                            timed ? deadline : std::chrono::steady_clock::time_point::max());
    while (search.x < end) {
        int x = search.x;
        int b = lookingAhead
                    ? lookahead.choose(*this, row, x, settings_.lookaheadPositions, search.threads)
                : fast ? searchFast(row, x, search.threads, deferred ? &pending : nullptr)
                       : searchPlain(row, x);
        if (search.best != nullptr) {
            search.best[x / s] = b;
        } else if (deferred) {
            pending.x = x;
            pending.best = b;
        } else {
            showAndStore(x, b);
        }
        search.rowError += diffuse(row, x, b);
        search.x = x + s;
        if (timed && search.x < end && std::chrono::steady_clock::now() >= deadline) {
            pending.show();
            return false;
        }
    }
    pending.show();
    return true;
}

// Every option's trial of a row group starts from the same error rows, so
// the fast form runs them all at once, each on a copy of those rows, and
// the steps that try and then settle an option only show its result. The
// graphics options, light each, run side by side; then the heavy text
// option searches its candidates on all threads, and may stop between
// positions to go on at the next call.
bool CGAMatcher::tryOptions(std::chrono::steady_clock::time_point deadline) {
    int r = currentRow;
    int options = optionEnd - firstOption;
    int graphics = std::min(options, 80 - firstOption);
    if (trialsStartedRow != r) {
        int positions = width / 4 + 1;
        if (static_cast<int>(optionTrials.size()) != options)
            optionTrials.resize(static_cast<std::size_t>(options));
        for (int o = 0; o < options; ++o) {
            int c = firstOption + o;
            prepareFastSearch(c);
            std::unique_ptr<OptionTrial>& trial = optionTrials[static_cast<std::size_t>(o)];
            if (trial == nullptr)
                trial = std::make_unique<OptionTrial>();
            if (trial->error.width() != width + 5 || trial->error.height() != linesPerRow + 1) {
                trial->error = Bitmap<int>(width + 5, linesPerRow + 1);
                trial->trial = Bitmap<int>(samplesFor(c) + 5, linesPerRow + 1);
            }
            trial->best.assign(static_cast<std::size_t>(positions), 0);
            RowSearch& search = trial->search;
            search = RowSearch();
            search.row.option = c;
            for (int i = 0; i <= linesPerRow; ++i) {
                search.row.error[i] = trial->error.row(i);
                std::memcpy(search.row.error[i], errorPlane.row(r + i), sizeof(int) * (width + 5));
            }
            search.row.trial = &trial->trial;
            search.best = trial->best.data();
            search.threads = c >= 80 ? searchThreads(c) : 1;
        }
        graphicsTried = 0;
        trialsStartedRow = r;
    }
    // The graphics trials a few at a time (a few milliseconds on one thread), the clock read
    // between them.
    auto forever = std::chrono::steady_clock::time_point::max();
    while (graphicsTried < graphics) {
        int first = graphicsTried;
        int count = deadline == forever
                        ? graphics - first
                        : std::min(graphics - first, std::max(8, 2 * workerPool().threads()));
        workerPool().run(
            count,
            [&](int k) {
                OptionTrial& trial = *optionTrials[static_cast<std::size_t>(first + k)];
                searchPositions(trial.search, forever);
            },
            threadCount);
        graphicsTried = first + count;
        if (graphicsTried < graphics && deadline != forever &&
            std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    for (int o = graphics; o < options; ++o) {
        OptionTrial& trial = *optionTrials[static_cast<std::size_t>(o)];
        if (!searchPositions(trial.search, deadline))
            return false;
    }
    trialsRow = r;
    return true;
}

std::pair<int, int> CGAMatcher::takeRefinedRows() {
    if (!refineSearch)
        return {0, 0};
    std::pair<int, int> groups = refineSearch->takeTouched();
    return {groups.first * linesPerRow, groups.second * linesPerRow};
}

bool CGAMatcher::step() {
    return stepUntil(std::chrono::steady_clock::time_point::max());
}

bool CGAMatcher::stepUntil(std::chrono::steady_clock::time_point deadline) {
    if (!active)
        return false;
    if (refineSearch) {
        // The whole steps (the batch program's) run each band on the pool; with a deadline the
        // band's threads stop there and go on at the next call.
        active = deadline == std::chrono::steady_clock::time_point::max()
                     ? refineSearch->step(*this)
                     : refineSearch->stepUntil(*this, deadline);
        underWay = refineSearch->underWay();
        if (observer != nullptr && !underWay)
            observer->update();
        return active;
    }
    int r = currentRow;
    int c = currentOption;
    int s = samplesFor(c);
    int step = positionStepFor(c);
    int end = width / step * step;
    bool fast = searchForm == SearchForm::fast;
    bool several = optionEnd > firstOption + 1;
    if (!underWay) {
        if (searching)
            std::memcpy(scratchRow.data(), errorPlane.row(r), sizeof(int) * (width + 5));
        if (!fast || !several) {
            bool lookingAhead =
                settings_.search == Search::lookahead && settings_.lookaheadPositions > 1;
            // The lookahead search of a text option shortlists through the fast search.
            if (fast || (lookingAhead && c >= 80))
                prepareFastSearch(c);
            stepSearch = RowSearch();
            stepSearch.row = planeContext(c);
            stepSearch.threads = fast ? searchThreads(c) : 1;
        }
        underWay = true;
    }
    std::uint64_t rowError = 0;
    if (fast && several) {
        if (trialsRow != r && !tryOptions(deadline))
            return true;
        const OptionTrial& trial = *optionTrials[static_cast<std::size_t>(c - firstOption)];
        // Settling re-runs the winner's trial from the same rows: the same
        // candidates, now diffused into the error plane for the rows below.
        RowContext row = planeContext(c);
        for (int x = 0; x < end; x += s) {
            int best = trial.best[static_cast<std::size_t>(x / s)];
            showAndStore(x, best);
            if (!searching)
                diffuse(row, x, best);
        }
        rowError = trial.search.rowError;
        if (!optionErrors.empty()) {
            int positions = end / s;
            int options = optionEnd - firstOption;
            std::size_t stride = static_cast<std::size_t>(width / 4);
            if (optionCandidates.empty())
                optionCandidates.assign(optionErrors.size() * stride, 0);
            unsigned short* kept =
                optionCandidates.data() +
                (static_cast<std::size_t>(r / linesPerRow) * options + (c - firstOption)) * stride;
            for (int p = 0; p < positions; ++p)
                kept[p] = static_cast<unsigned short>(trial.best[static_cast<std::size_t>(p)]);
        }
    } else {
        if (!searchPositions(stepSearch, deadline))
            return true;
        rowError = stepSearch.rowError;
    }
    underWay = false;
    if (observer != nullptr)
        observer->update();

    if (searching) {
        if (!optionErrors.empty())
            optionErrors[static_cast<std::size_t>(r / linesPerRow) * (optionEnd - firstOption) +
                         (c - firstOption)] = rowError;
        if (rowError < bestRowError) {
            bestRowError = rowError;
            bestOption = c;
        }
        std::memcpy(errorPlane.row(r), scratchRow.data(), sizeof(int) * (width + 5));
        for (int i = 1; i <= linesPerRow; ++i)
            std::memset(errorPlane.row(r + i), 0, sizeof(int) * (width + 5));
        ++currentOption;
        if (currentOption == optionEnd) {
            currentOption = bestOption;
            rowOptions_[r] = bestOption;
            searching = false;
            bestRowError = noError;
        }
    } else {
        currentOption = firstOption;
        currentRow += linesPerRow;
        searching = optionEnd > firstOption + 1;
        if (currentRow >= height - linesPerRow + 1)
            active = false;
        // The refine search takes over once every row group is settled.
        if (!active && settings_.search == Search::refine) {
            refineSearch = std::make_unique<RefineSearch>();
            active = refineSearch->start(*this);
        }
    }
    return active;
}
