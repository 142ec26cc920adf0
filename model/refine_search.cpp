#include "model/refine_search.h"

#include "model/cga_matcher.h"
#include "model/pattern_set.h"

#include "support/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

// Sections: the workers; start and step; one row group; candidates and storage.

namespace {

// Text candidates re-scored perceptually at a position, of the few hundred the signal measure
// ranks.
constexpr int textShortlist = 24;
// Text candidates tried at a position with the perceptual and pixel objectives: the closest
// cell interiors.
constexpr int textCellShortlist = 64;
// Text candidates per position the row solver combines (the closest few of those).
constexpr int textRowShortlist = 8;
// The same for the pixel objective, whose pair terms the solver tabulates per cell edge: the
// closest 64 come within 0.6% of the row's optimum over every cell (mean CIEDE2000 of the
// samples at height 2: 12.58 against 12.50), in about a third of the time of 256 (12.53).
constexpr int textPixelRowShortlist = 64;
static_assert(textPixelRowShortlist >= textCellShortlist,
              "the pixel objective's row solver takes every cell a sweep would try");
// Attributes under which every character is ranked too.
constexpr int textJointAttributes = 16;
// Options besides the greedy one that the first pass refines a row group under, the closest by
// the greedy search's own row error.
constexpr int optionsRevisited = 6;
// Sweeps that an option other than the greedy one gets before it is compared.
constexpr int alternativeSweeps = 2;
// Graphics candidates whose blurred terms are scored at a position: the ones whose pixel terms
// come lowest. Trying more changes neither the figures nor the pictures (measured on the
// samples: 2 or all 15 give the same mean CIEDE2000 to 0.1%), at a third more time.
constexpr int blurredTrials = 2;

} // namespace

// ---- The workers -------------------------------------------------------------

// The window's turns are a few milliseconds, a row group's refinement up to a hundred: each
// thread of the band works on its row groups until the deadline, then waits at its next stop
// (its row group's state, on its stack, waits with it) until the next turn lets it go on. The
// row groups are independent, so where the threads stop changes nothing of the results.
struct RefineSearch::Band {
    std::mutex mutex;
    std::condition_variable goOn;    // the threads wait for the next turn (or the end)
    std::condition_variable stopped; // the caller waits until every thread stopped or ended
    std::atomic<std::chrono::steady_clock::rep> deadline{0};
    std::uint64_t turn = 0;
    int threadCount = 0;
    int waiting = 0; // threads stopped in this turn
    int ended = 0;
    bool cancelled = false;
    std::exception_ptr failure;
    int first = 0; // the band's row groups
    int end = 0;
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
};

// One thread's working state: the objective of every line of a row group, and room to put a
// row group back when another option did not pay.
struct RefineSearch::Worker {
    std::vector<GraphicsLine> graphicsLines;
    std::vector<LineObjective> lines;
    std::vector<LineObjective> signalLines; // text shortlists
    std::vector<Byte> savedRows;
    std::vector<int> list;
    std::vector<std::pair<std::int64_t, int>> ranked;
    TextCells::Scratch cells;
    TextRowSolver::Scratch rowSolver;
    Band* band = nullptr;    // the band whose thread this is; none: the band runs whole
    bool progressed = false; // work done since the thread last went on
};

struct RefineSearch::OptionColours {
    std::once_flag built;
    GraphicsColours colours;
};

RefineSearch::RefineSearch() = default;
RefineSearch::~RefineSearch() {
    cancelBand();
}

// ---- Start and step ----------------------------------------------------------

bool RefineSearch::start(CGAMatcher& matcher) {
    passLimit = matcher.settings_.refinePasses;
    objective = matcher.settings_.refineObjective;
    int lines = matcher.linesPerRow;
    int count = matcher.totalMatchRows / lines;
    groups.assign(static_cast<std::size_t>(count), Group());
    currentPass = 1;
    completedPasses = 0;
    nextGroup = 0;
    anyChange = false;
    changedOptions = 0;
    if (count == 0 || passLimit <= 0)
        return false;
    int step = CGAMatcher::positionStepFor(matcher.optionEnd - 1);
    int end = matcher.width / step * step;
    for (int g = 0; g < count; ++g) {
        Group& group = groups[static_cast<std::size_t>(g)];
        int r = g * lines;
        group.option =
            matcher.searchesSeveralOptions() ? matcher.rowOptions_[r] : matcher.firstOption;
        int s = CGAMatcher::samplesFor(group.option);
        group.candidates.resize(static_cast<std::size_t>(end / s));
        const unsigned short* words = matcher.vram_.data() + (matcher.width / step) * g;
        for (int p = 0; p * s < end; ++p) {
            int x = p * s;
            int word = words[x / step];
            group.candidates[static_cast<std::size_t>(p)] =
                group.option >= 80 ? word : (word >> ((x & 12) ^ 4)) & 15;
        }
    }
    workers.clear();
    optionColours.clear();
    if (tabulated(matcher)) {
        optionColours.resize(static_cast<std::size_t>(matcher.optionEnd));
        for (int option = matcher.firstOption; option < matcher.optionEnd; ++option)
            optionColours[static_cast<std::size_t>(option)] = std::make_unique<OptionColours>();
        // Nothing is drawn outside the matched samples: the colour the plane was filled with.
        borderColour = matcher.colourPlane_.row(0)[0];
    }
    textLists.clear();
    int last = matcher.optionEnd - 1;
    if (objective != RefineObjective::signal && last >= 80) {
        textCells.begin(matcher, last);
        cellsDone = 0;
        textLists.assign(static_cast<std::size_t>(count), {});
        rowSolver.prepare(matcher, last);
    }
    return true;
}

int RefineSearch::bandThreads(CGAMatcher& matcher) const {
    WorkerPool& pool = matcher.workerPool();
    return matcher.threadCount > 0 ? std::min(matcher.threadCount, pool.threads()) : pool.threads();
}

int RefineSearch::bandSize(CGAMatcher& matcher, int threads) const {
    // One row group a thread (a few of the quick tabulated ones), so that the picture fills in
    // band by band.
    return std::min(groupCount() - nextGroup, tabulated(matcher) ? 4 * threads : threads);
}

void RefineSearch::refineOne(CGAMatcher& matcher, Worker& worker, int g) {
    if (tabulated(matcher))
        refineTabulatedGroup(matcher, worker, g);
    else
        refineGroup(matcher, worker, g);
}

std::unique_ptr<RefineSearch::Worker> RefineSearch::takeWorker() {
    // Working state is large (a colour cache per line): it is kept between steps and handed to
    // whichever thread takes a part.
    {
        std::lock_guard<std::mutex> lock(workersMutex);
        if (!workers.empty()) {
            std::unique_ptr<Worker> worker = std::move(workers.back());
            workers.pop_back();
            return worker;
        }
    }
    return std::make_unique<Worker>();
}

void RefineSearch::giveWorker(std::unique_ptr<Worker> worker) {
    std::lock_guard<std::mutex> lock(workersMutex);
    workers.push_back(std::move(worker));
}

bool RefineSearch::step(CGAMatcher& matcher) {
    if (currentPass == 0 || currentPass > passLimit)
        return false;
    if (band != nullptr)
        return stepUntil(matcher, std::chrono::steady_clock::time_point::max());
    tabulateCells(matcher, std::chrono::steady_clock::time_point::max());
    int threads = bandThreads(matcher);
    int bandEnd = nextGroup + bandSize(matcher, threads);
    touch(nextGroup, bandEnd);
    matcher.workerPool().run(
        bandEnd - nextGroup,
        [&](int part) {
            std::unique_ptr<Worker> worker = takeWorker();
            refineOne(matcher, *worker, nextGroup + part);
            giveWorker(std::move(worker));
        },
        threads);
    return endBand(matcher, bandEnd);
}

bool RefineSearch::stepUntil(CGAMatcher& matcher, std::chrono::steady_clock::time_point deadline) {
    if (currentPass == 0 || currentPass > passLimit)
        return false;
    if (band == nullptr && !tabulateCells(matcher, deadline))
        return true;
    if (band == nullptr) {
        int threads = bandThreads(matcher);
        band = std::make_unique<Band>();
        band->first = nextGroup;
        band->end = nextGroup + bandSize(matcher, threads);
        band->threadCount = std::min(threads, band->end - band->first);
        band->deadline = deadline.time_since_epoch().count();
        for (int t = 0; t < band->threadCount; ++t)
            band->threads.emplace_back([this, &matcher] { runBandThread(matcher); });
    } else {
        std::lock_guard<std::mutex> lock(band->mutex);
        band->deadline = deadline.time_since_epoch().count();
        band->waiting = 0;
        ++band->turn;
        band->goOn.notify_all();
    }
    // Each turn may redraw any row group of the band.
    touch(band->first, band->end);
    {
        std::unique_lock<std::mutex> lock(band->mutex);
        band->stopped.wait(lock, [&] { return band->waiting + band->ended == band->threadCount; });
        if (band->ended < band->threadCount)
            return true;
    }
    for (std::thread& thread : band->threads)
        thread.join();
    std::exception_ptr failure = band->failure;
    int bandEnd = band->end;
    band.reset();
    if (failure)
        std::rethrow_exception(failure);
    return endBand(matcher, bandEnd);
}

bool RefineSearch::tabulateCells(CGAMatcher& matcher,
                                 std::chrono::steady_clock::time_point deadline) {
    if (!tabulatingCells())
        return true;
    int threads = bandThreads(matcher);
    int parts = textCells.parts();
    bool whole = deadline == std::chrono::steady_clock::time_point::max();
    do {
        // A few parts a thread at a time (each a fraction of a millisecond) between looks at
        // the clock.
        int first = cellsDone;
        int count = whole ? parts - first : std::min(parts - first, 8 * threads);
        matcher.workerPool().run(
            count, [&](int part) { textCells.tabulate(matcher, first + part); }, threads);
        cellsDone += count;
    } while (cellsDone < parts && std::chrono::steady_clock::now() < deadline);
    return cellsDone == parts;
}

void RefineSearch::runBandThread(CGAMatcher& matcher) {
    Band& b = *band;
    std::unique_ptr<Worker> worker = takeWorker();
    worker->band = &b;
    worker->progressed = false;
    try {
        for (int g = b.first + b.next++; g < b.end; g = b.first + b.next++)
            refineOne(matcher, *worker, g);
    } catch (const Cancelled&) {
    } catch (...) {
        std::lock_guard<std::mutex> lock(b.mutex);
        if (!b.failure)
            b.failure = std::current_exception();
    }
    worker->band = nullptr;
    giveWorker(std::move(worker));
    std::lock_guard<std::mutex> lock(b.mutex);
    ++b.ended;
    b.stopped.notify_all();
}

void RefineSearch::pausePoint(Worker& worker) {
    Band* b = worker.band;
    if (b == nullptr)
        return;
    // At least one piece of work a turn, so that a deadline already past still moves on.
    if (!worker.progressed ||
        std::chrono::steady_clock::now().time_since_epoch().count() < b->deadline.load()) {
        worker.progressed = true;
        return;
    }
    std::unique_lock<std::mutex> lock(b->mutex);
    std::uint64_t turn = b->turn;
    ++b->waiting;
    b->stopped.notify_all();
    b->goOn.wait(lock, [&] { return b->turn != turn || b->cancelled; });
    if (b->cancelled)
        throw Cancelled();
    worker.progressed = false;
}

void RefineSearch::cancelBand() {
    if (band == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(band->mutex);
        band->cancelled = true;
        band->goOn.notify_all();
    }
    for (std::thread& thread : band->threads)
        thread.join();
    band.reset();
}

bool RefineSearch::endBand(CGAMatcher& matcher, int bandEnd) {
    int count = groupCount();
    for (int g = nextGroup; g < bandEnd; ++g) {
        const Group& group = groups[static_cast<std::size_t>(g)];
        if (!group.settled)
            anyChange = true;
        if (currentPass == 1 && group.revisited)
            ++changedOptions;
    }
    nextGroup = bandEnd;
    if (nextGroup < count)
        return true;
    // A pass in which no row group changed ends the refinement early.
    bool more = anyChange && currentPass < passLimit;
    completedPasses = currentPass;
    ++currentPass;
    nextGroup = 0;
    anyChange = false;
    if (more)
        return true;
    currentPass = passLimit + 1;
    rebuildPatterns(matcher);
    return false;
}

void RefineSearch::touch(int first, int end) {
    if (touchedFirst == touchedEnd) {
        touchedFirst = first;
        touchedEnd = end;
    } else {
        touchedFirst = std::min(touchedFirst, first);
        touchedEnd = std::max(touchedEnd, end);
    }
}

std::pair<int, int> RefineSearch::takeTouched() {
    std::pair<int, int> touched(touchedFirst, touchedEnd);
    touchedFirst = touchedEnd = 0;
    return touched;
}

std::int64_t RefineSearch::totalError() const {
    std::int64_t sum = 0;
    for (const Group& group : groups)
        sum += group.error;
    return sum;
}

// ---- One row group ---------------------------------------------------------

std::vector<int> RefineSearch::optionsToRevisit(const CGAMatcher& matcher, int g,
                                                int current) const {
    int first = matcher.firstOption;
    int n = matcher.optionEnd - first;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), first);
    const std::uint64_t* errors = matcher.optionErrors.data() + static_cast<std::size_t>(g) * n;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return errors[a - first] < errors[b - first]; });
    order.erase(std::remove(order.begin(), order.end(), current), order.end());
    if (order.size() > static_cast<std::size_t>(optionsRevisited))
        order.resize(static_cast<std::size_t>(optionsRevisited));
    return order;
}

std::int64_t RefineSearch::scoreGroup(CGAMatcher& matcher, Worker& worker, int g,
                                      const Group& group) {
    (void)group;
    int lines = matcher.linesPerRow;
    worker.lines.resize(static_cast<std::size_t>(lines));
    worker.signalLines.resize(static_cast<std::size_t>(lines));
    std::int64_t sum = 0;
    for (int i = 0; i < lines; ++i) {
        pausePoint(worker);
        int y = g * lines + i;
        LineObjective& line = worker.lines[static_cast<std::size_t>(i)];
        line.prepare(objective, *matcher.table, *matcher.decoder, matcher.picture.row(y),
                     matcher.targetPlane_.row(y), matcher.width);
        sum += line.score(matcher.colourPlane_.row(y));
        worker.signalLines[static_cast<std::size_t>(i)].prepare(
            RefineObjective::signal, *matcher.table, *matcher.decoder, matcher.picture.row(y),
            matcher.targetPlane_.row(y), matcher.width);
    }
    return sum;
}

template <class Sweeps>
bool RefineSearch::adoptIfBetter(Group& group, Group& other, Sweeps sweeps) {
    // Another setting is judged on its first sweeps; only the one that wins is refined to the
    // end.
    int run = sweeps(other, std::min(passLimit, alternativeSweeps));
    if (other.error >= group.error)
        return false;
    if (run < passLimit)
        sweeps(other, passLimit - run);
    other.revisited = true;
    group = std::move(other);
    return true;
}

void RefineSearch::refineGroup(CGAMatcher& matcher, Worker& worker, int g) {
    Group& group = groups[static_cast<std::size_t>(g)];
    if (group.settled)
        return;
    bool changed = false;
    if (currentPass > 1 || !matcher.searchesSeveralOptions() || matcher.optionErrors.empty()) {
        group.error = scoreGroup(matcher, worker, g, group);
        group.error = sweep(matcher, worker, g, group, changed);
        group.settled = !changed;
        store(matcher, g, group);
        return;
    }

    // The greedy option and the closest others, each refined to the end; the best stays.
    auto sweeps = [&](Group& candidate, int limit) {
        return repeatSweeps(
            limit, [&](bool& any) { candidate.error = sweep(matcher, worker, g, candidate, any); });
    };
    group.error = scoreGroup(matcher, worker, g, group);
    sweeps(group, passLimit);
    int lines = matcher.linesPerRow;
    int rowBytes = matcher.colourPlane_.width();
    for (int option : optionsToRevisit(matcher, g, group.option)) {
        worker.savedRows.resize(static_cast<std::size_t>(lines) * rowBytes);
        for (int i = 0; i < lines; ++i)
            std::copy_n(matcher.colourPlane_.row(g * lines + i), rowBytes,
                        worker.savedRows.data() + static_cast<std::size_t>(i) * rowBytes);
        Group other;
        other.option = option;
        freshStart(matcher, worker, g, other);
        other.error = scoreGroup(matcher, worker, g, other);
        if (adoptIfBetter(group, other, sweeps))
            continue;
        for (int i = 0; i < lines; ++i)
            std::copy_n(worker.savedRows.data() + static_cast<std::size_t>(i) * rowBytes, rowBytes,
                        matcher.colourPlane_.row(g * lines + i));
    }
    group.settled = true;
    store(matcher, g, group);
}

void RefineSearch::freshStart(CGAMatcher& matcher, Worker& worker, int g, Group& group) {
    (void)worker;
    int s = CGAMatcher::samplesFor(group.option);
    int step = CGAMatcher::positionStepFor(matcher.optionEnd - 1);
    int end = matcher.width / step * step;
    // The lowest allowed candidate everywhere: the first sweep builds the row from there.
    int blank = 0;
    while (!matcher.candidateAllowed(group.option, blank))
        ++blank;
    group.candidates.assign(static_cast<std::size_t>(end / s), blank);
    for (int p = 0; p * s < end; ++p)
        render(matcher, g, group.option, p, blank);
}

std::int64_t RefineSearch::sweep(CGAMatcher& matcher, Worker& worker, int g, Group& group,
                                 bool& changed) {
    int lines = matcher.linesPerRow;
    int s = CGAMatcher::samplesFor(group.option);
    int count = static_cast<int>(group.candidates.size());
    changed = false;
    if (group.dirty.size() != group.candidates.size())
        group.dirty.assign(group.candidates.size(), 1);
    // A position decides from the colours of the samples its window decodes (seven-sample
    // taps, then the blur): a change further away cannot alter its choice.
    int reach = (15 + s - 1) / s + 1;
    if (!group.rowSolved && rowSolver.ready() && group.option == rowSolver.option()) {
        group.rowSolved = true;
        solveRow(matcher, worker, g, group);
    }
    for (int p = 0; p < count; ++p) {
        if (!group.dirty[static_cast<std::size_t>(p)])
            continue;
        pausePoint(worker);
        group.dirty[static_cast<std::size_t>(p)] = 0;
        int first = p * s;
        int end = first + s;
        int current = group.candidates[static_cast<std::size_t>(p)];
        std::int64_t kept = 0;
        for (int i = 0; i < lines; ++i)
            kept += worker.lines[static_cast<std::size_t>(i)].keptWindow(first, end);
        if (group.option < 80) {
            worker.list.resize(16);
            std::iota(worker.list.begin(), worker.list.end(), 0);
        } else if (!textLists.empty()) {
            cellShortlist(matcher, worker, g, group, p, worker.list);
        } else {
            shortlist(matcher, worker, g, group, p, worker.list);
        }
        int best = current;
        std::int64_t bestError = kept;
        for (int f : worker.list) {
            if (f == current)
                continue;
            render(matcher, g, group.option, p, f);
            // Only an error below the best so far matters: the rest stops early.
            std::int64_t error = 0;
            for (int i = 0; i < lines && error < bestError; ++i)
                error += worker.lines[static_cast<std::size_t>(i)].trialWindow(
                    matcher.colourPlane_.row(g * lines + i), first, end, bestError - error);
            if (error < bestError) {
                bestError = error;
                best = f;
            }
        }
        render(matcher, g, group.option, p, best);
        if (best == current)
            continue;
        for (int i = 0; i < lines; ++i) {
            LineObjective& line = worker.lines[static_cast<std::size_t>(i)];
            line.trialWindow(matcher.colourPlane_.row(g * lines + i), first, end);
            line.commit();
        }
        group.candidates[static_cast<std::size_t>(p)] = best;
        changed = true;
        for (int q = std::max(p - reach, 0); q <= std::min(p + reach, count - 1); ++q)
            group.dirty[static_cast<std::size_t>(q)] = 1;
    }
    std::int64_t sum = 0;
    for (int i = 0; i < lines; ++i)
        sum += worker.lines[static_cast<std::size_t>(i)].total();
    return sum;
}

// ---- The tabulated graphics row groups --------------------------------------

bool RefineSearch::tabulated(const CGAMatcher& matcher) const {
    return objective != RefineObjective::signal && matcher.optionEnd <= 80;
}

int RefineSearch::cellListLength() const {
    return objective == RefineObjective::pixel ? std::max(textCellShortlist, textPixelRowShortlist)
                                               : textCellShortlist;
}

const GraphicsColours& RefineSearch::coloursOf(CGAMatcher& matcher, int option) {
    OptionColours& entry = *optionColours[static_cast<std::size_t>(option)];
    std::call_once(entry.built, [&] {
        Byte samples[17][4];
        for (int f = 0; f < 16; ++f)
            matcher.drawCandidate(option, samples[f], f, 0);
        std::fill_n(samples[GraphicsColours::border], 4, borderColour);
        entry.colours.build(option, *matcher.table, *matcher.decoder, samples);
    });
    return entry.colours;
}

std::int64_t RefineSearch::scoreTabulated(CGAMatcher& matcher, Worker& worker, const Group& group) {
    const GraphicsColours& colours = coloursOf(matcher, group.option);
    int lines = matcher.linesPerRow;
    std::int64_t sum = 0;
    for (int i = 0; i < lines; ++i)
        sum += worker.graphicsLines[static_cast<std::size_t>(i)].score(colours,
                                                                       group.candidates.data());
    return sum;
}

void RefineSearch::refineTabulatedGroup(CGAMatcher& matcher, Worker& worker, int g) {
    Group& group = groups[static_cast<std::size_t>(g)];
    if (group.settled)
        return;
    int lines = matcher.linesPerRow;
    worker.graphicsLines.resize(static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i, pausePoint(worker))
        worker.graphicsLines[static_cast<std::size_t>(i)].prepare(
            matcher.picture.row(g * lines + i), matcher.width,
            static_cast<int>(group.candidates.size()), objective == RefineObjective::perceptual);
    group.error = scoreTabulated(matcher, worker, group);
    bool changed = false;
    if (currentPass > 1 || !matcher.searchesSeveralOptions() || matcher.optionErrors.empty()) {
        group.error = sweepTabulated(worker, group, changed);
        group.settled = !changed;
        store(matcher, g, group);
        renderGroup(matcher, g, group);
        return;
    }

    // The greedy option and the closest others, as in refineGroup.
    auto sweeps = [&](Group& candidate, int limit) {
        return repeatSweeps(
            limit, [&](bool& any) { candidate.error = sweepTabulated(worker, candidate, any); });
    };
    sweeps(group, passLimit);
    int first = matcher.firstOption;
    int n = matcher.optionEnd - first;
    for (int option : optionsToRevisit(matcher, g, group.option)) {
        Group other;
        other.option = option;
        if (!matcher.optionCandidates.empty()) {
            // The greedy search's own row under that option.
            std::size_t stride = static_cast<std::size_t>(matcher.width / 4);
            const unsigned short* kept =
                matcher.optionCandidates.data() +
                (static_cast<std::size_t>(g) * n + (option - first)) * stride;
            other.candidates.assign(kept, kept + group.candidates.size());
        } else {
            other.candidates.assign(group.candidates.size(), 0);
        }
        other.error = scoreTabulated(matcher, worker, other);
        adoptIfBetter(group, other, sweeps);
    }
    group.settled = true;
    store(matcher, g, group);
    renderGroup(matcher, g, group);
}

std::int64_t RefineSearch::sweepTabulated(Worker& worker, Group& group, bool& changed) {
    std::vector<GraphicsLine>& lines = worker.graphicsLines;
    int count = static_cast<int>(group.candidates.size());
    changed = false;
    if (group.dirty.size() != group.candidates.size())
        group.dirty.assign(group.candidates.size(), 1);
    // A position's trials read the decoded pixels of positions up to four away (its own
    // window, then the blur): a change further away cannot alter its choice.
    constexpr int reach = 4;
    std::int64_t pixels[16];
    int order[16];
    for (int p = 0; p < count; ++p) {
        if (!group.dirty[static_cast<std::size_t>(p)])
            continue;
        pausePoint(worker);
        group.dirty[static_cast<std::size_t>(p)] = 0;
        int current = group.candidates[static_cast<std::size_t>(p)];
        std::int64_t kept = 0;
        for (GraphicsLine& line : lines)
            kept += line.keptWindow(p);
        // The pixel terms of every candidate first, cheap from the remembered differences;
        // then the blurred terms of the most promising few, each trial stopping once it
        // cannot win.
        int tried = 0;
        std::fill_n(pixels, 16, 0);
        for (GraphicsLine& line : lines)
            line.trialAllPixels(p, current, pixels);
        for (int f = 0; f < 16; ++f) {
            if (f == current)
                continue;
            std::int64_t sum = pixels[f];
            int k = tried++;
            while (k > 0 && pixels[order[k - 1]] > sum) {
                order[k] = order[k - 1];
                --k;
            }
            order[k] = f;
        }
        int best = current;
        std::int64_t bestError = kept;
        for (int k = 0; k < tried && k < blurredTrials; ++k) {
            int f = order[k];
            std::int64_t error = pixels[f];
            if (error >= bestError)
                break;
            for (GraphicsLine& line : lines) {
                error += line.trialBlur(p, f, bestError - error);
                if (error >= bestError)
                    break;
            }
            if (error < bestError) {
                bestError = error;
                best = f;
            }
        }
        if (best == current)
            continue;
        for (GraphicsLine& line : lines)
            line.commit(p, best);
        group.candidates[static_cast<std::size_t>(p)] = best;
        changed = true;
        for (int q = std::max(p - reach, 0); q <= std::min(p + reach, count - 1); ++q)
            group.dirty[static_cast<std::size_t>(q)] = 1;
    }
    std::int64_t sum = 0;
    for (GraphicsLine& line : lines)
        sum += line.total();
    return sum;
}

void RefineSearch::renderGroup(CGAMatcher& matcher, int g, const Group& group) {
    int count = static_cast<int>(group.candidates.size());
    for (int p = 0; p < count; ++p)
        render(matcher, g, group.option, p, group.candidates[static_cast<std::size_t>(p)]);
}

// ---- Candidates and storage ------------------------------------------------

void RefineSearch::shortlist(CGAMatcher& matcher, Worker& worker, int g, const Group& group, int p,
                             std::vector<int>& out) {
    int lines = matcher.linesPerRow;
    int s = CGAMatcher::samplesFor(group.option);
    int first = p * s;
    int current = group.candidates[static_cast<std::size_t>(p)];
    int character = current & 255;
    int attribute = current >> 8;
    worker.ranked.clear();
    auto rank = [&](int f) {
        if (f == current || !matcher.candidateAllowed(group.option, f))
            return;
        render(matcher, g, group.option, p, f);
        std::int64_t error = 0;
        for (int i = 0; i < lines; ++i)
            error += worker.signalLines[static_cast<std::size_t>(i)].trialWindow(
                matcher.colourPlane_.row(g * lines + i), first, first + s);
        worker.ranked.emplace_back(error, f);
    };
    for (int ch = 0; ch < 256; ++ch)
        rank((attribute << 8) | ch);
    std::size_t characters = worker.ranked.size();
    // A stop here leaves the last candidate tried drawn at p until the thread goes on.
    pausePoint(worker);
    for (int a = 0; a < 256; ++a) {
        if (a != attribute)
            rank((a << 8) | character);
    }
    // Moves of both at once: every character under the attributes that suit the cell best.
    std::vector<std::pair<std::int64_t, int>> attributes(worker.ranked.begin() + characters,
                                                         worker.ranked.end());
    std::size_t jointAttributes = std::min<std::size_t>(textJointAttributes, attributes.size());
    std::partial_sort(attributes.begin(), attributes.begin() + jointAttributes, attributes.end());
    for (std::size_t k = 0; k < jointAttributes; ++k) {
        pausePoint(worker);
        int a = attributes[k].second >> 8;
        for (int ch = 0; ch < 256; ++ch) {
            if (ch != character)
                rank((a << 8) | ch);
        }
    }
    render(matcher, g, group.option, p, current);
    std::size_t keep = std::min<std::size_t>(textShortlist, worker.ranked.size());
    std::partial_sort(worker.ranked.begin(), worker.ranked.begin() + keep, worker.ranked.end());
    out.clear();
    for (std::size_t k = 0; k < keep; ++k)
        out.push_back(worker.ranked[k].second);
}

void RefineSearch::cellShortlist(CGAMatcher& matcher, Worker& worker, int g, const Group& group,
                                 int p, std::vector<int>& out) {
    // The closest cell interiors depend on the input alone: ranked once per position.
    std::vector<int>& lists = textLists[static_cast<std::size_t>(g)];
    int count = static_cast<int>(group.candidates.size());
    int stride = cellListLength();
    if (lists.empty()) {
        lists.resize(static_cast<std::size_t>(count) * stride);
        for (int q = 0; q < count; ++q) {
            pausePoint(worker);
            textCells.closest(matcher, g, q, stride, worker.cells, out);
            out.resize(stride, out.empty() ? 0 : out.back());
            std::copy(out.begin(), out.end(), lists.begin() + q * stride);
        }
    }
    out.assign(lists.begin() + p * stride, lists.begin() + p * stride + textCellShortlist);
}

void RefineSearch::solveRow(CGAMatcher& matcher, Worker& worker, int g, Group& group) {
    cellShortlist(matcher, worker, g, group, 0, worker.list);
    std::vector<int> before = group.candidates;
    const std::vector<int>& lists = textLists[static_cast<std::size_t>(g)];
    if (objective == RefineObjective::pixel)
        rowSolver.solvePixels(matcher, worker.lines, g, group.candidates, lists, cellListLength(),
                              textPixelRowShortlist, worker.rowSolver, [&] { pausePoint(worker); });
    else
        rowSolver.solve(matcher, worker.lines, g, group.candidates, lists, cellListLength(),
                        std::min(textCellShortlist, textRowShortlist), worker.rowSolver,
                        [&] { pausePoint(worker); });
    int lines = matcher.linesPerRow;
    std::int64_t sum = 0;
    for (int i = 0; i < lines; ++i)
        sum += worker.lines[static_cast<std::size_t>(i)].score(
            matcher.colourPlane_.row(g * lines + i));
    // The pixel objective's row is the best of every combination of the lists, which hold the
    // sweep's: no single change from them can lower its error, so no position needs a sweep.
    bool optimal = objective == RefineObjective::pixel;
    if (sum > group.error) {
        // Cannot happen while the solver's partition is exact; kept so the error never rises.
        group.candidates = before;
        int count = static_cast<int>(before.size());
        for (int p = 0; p < count; ++p)
            render(matcher, g, group.option, p, before[static_cast<std::size_t>(p)]);
        sum = 0;
        for (int i = 0; i < lines; ++i)
            sum += worker.lines[static_cast<std::size_t>(i)].score(
                matcher.colourPlane_.row(g * lines + i));
        optimal = false;
    }
    group.error = sum;
    std::fill(group.dirty.begin(), group.dirty.end(), optimal ? 0 : 1);
}

void RefineSearch::render(CGAMatcher& matcher, int g, int option, int position, int candidate) {
    int lines = matcher.linesPerRow;
    int s = CGAMatcher::samplesFor(option);
    for (int i = 0; i < lines; ++i)
        matcher.renderCandidate(option, matcher.colourPlane_.row(g * lines + i) + position * s + 7,
                                candidate, i);
}

void RefineSearch::store(CGAMatcher& matcher, int g, const Group& group) {
    int step = CGAMatcher::positionStepFor(matcher.optionEnd - 1);
    int s = CGAMatcher::samplesFor(group.option);
    unsigned short* words = matcher.vram_.data() + (matcher.width / step) * g;
    int count = static_cast<int>(group.candidates.size());
    for (int p = 0; p < count; ++p) {
        int x = p * s;
        int f = group.candidates[static_cast<std::size_t>(p)];
        unsigned short& word = words[x / step];
        if (group.option >= 80) {
            word = static_cast<unsigned short>(f);
        } else {
            int shift = (x & 12) ^ 4;
            word = static_cast<unsigned short>((word & ~(15 << shift)) | (f << shift));
        }
    }
    if (matcher.searchesSeveralOptions())
        matcher.rowOptions_[g * matcher.linesPerRow] = group.option;
}

void RefineSearch::rebuildPatterns(CGAMatcher& matcher) {
    if (matcher.observer == nullptr)
        return;
    // Every window of eight samples of the refined picture, as the greedy search records them
    // while it settles a row.
    PatternSet& patterns = matcher.observer->patternSet();
    patterns.clear();
    int step = CGAMatcher::positionStepFor(matcher.optionEnd - 1);
    int end = matcher.width / step * step;
    for (int y = 0; y < matcher.totalMatchRows; ++y) {
        const Byte* row = matcher.colourPlane_.row(y);
        for (int u = 0; u < end; ++u) {
            std::uint32_t key = 0;
            for (int t = 0; t < 8; ++t)
                key |= static_cast<std::uint32_t>(row[u + t]) << (4 * t);
            patterns.insert(key, (u + 9) & 3);
        }
    }
}
