#pragma once

// The refine search: after the greedy match has settled every row group, sweep the picture again
// and, at each position, try other candidates against the decoded result of the whole
// neighbourhood with everything else fixed; keep a change only when the error of the
// neighbourhood drops (LineObjective). Sweeps repeat until one changes nothing or the pass limit
// is reached. Row groups are independent (the decoder filters along the line only), so each
// step refines a band of row groups on several threads, and the match in the window keeps
// filling in.
//
// Candidates tried at a position: every one in the graphics options (16). In the text options,
// with the perceptual and pixel objectives, the cells whose interiors come closest to the input,
// and in 40-column text each row group first takes the best row of the closest few (of many
// more for the pixel objective), found by a dynamic programme (text_refine.h); with the signal
// objective, the best few by the signal measure of
// the characters with the current attribute and the attributes with the current character.
// Where the greedy search chose between several options for a row group ("Auto" background,
// "Auto" mode), the first pass also refines the row group under the options that came closest,
// each started from the greedy search's row under it where the search kept one (afresh
// otherwise), and keeps the best.
//
// The graphics options under the perceptual and pixel measures are scored from tabulated colours
// (GraphicsLine): the pixel terms of every candidate first, then (perceptual) the blurred terms
// of the two whose pixel terms come lowest, each stopping once it cannot win.

#include "model/graphics_line.h"
#include "model/line_objective.h"
#include "model/text_refine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CGAMatcher;

class RefineSearch {
public:
    RefineSearch();
    ~RefineSearch();

    // Takes the matcher's finished greedy match as the start; false when there is nothing to
    // refine (no settled row group, or no pass wanted).
    bool start(CGAMatcher& matcher);
    // Refines the next band of row groups of the current pass; false once the last pass is
    // over (the pattern set then holds the windows of the refined picture).
    bool step(CGAMatcher& matcher);
    // The same, except that the band's threads stop once the deadline has passed (between two
    // positions, or two stages of a row group, after at least one on each thread) and wait
    // there; the next call (of either) lets them go on. The band ends, and the pass moves on,
    // only once every row group of the band is done: the results are those of step(). True
    // while work remains, the rest of this band included.
    bool stepUntil(CGAMatcher& matcher, std::chrono::steady_clock::time_point deadline);
    // Whether the last stepUntil left a band under way.
    bool underWay() const { return band != nullptr || (cellsDone > 0 && tabulatingCells()); }
    // The row groups [first, end) worked on since the last call (first == end: none).
    std::pair<int, int> takeTouched();

    // Progress: the pass under way (1 to passes) and the row groups it has done.
    int pass() const { return currentPass; }
    int passes() const { return passLimit; }
    int groupsDone() const { return nextGroup; }
    // Passes run to their end.
    int passesRun() const { return completedPasses; }
    int groupCount() const { return static_cast<int>(groups.size()); }
    // The sum of every row group's error as it stands.
    std::int64_t totalError() const;
    // Row groups whose option the refine changed.
    int optionsChanged() const { return changedOptions; }

private:
    struct Group {
        int option = 0;
        std::vector<int> candidates; // per position of the row group
        std::vector<char> dirty;     // per position: its neighbourhood changed since it was tried
        std::int64_t error = 0;
        bool settled = false; // the last sweep changed nothing
        bool revisited = false;
        bool rowSolved = false; // text: the row solver has chosen the row (text_refine.h)
    };
    struct Worker;
    // A band refined on threads of its own, which can stop at a deadline and go on later.
    struct Band;
    // Thrown at a stop when the band is given up (the search is destroyed).
    struct Cancelled {};

    // Where a row group's refinement may stop for the turn; nothing when the band runs whole.
    static void pausePoint(Worker& worker);
    int bandThreads(CGAMatcher& matcher) const;
    int bandSize(CGAMatcher& matcher, int threads) const;
    void refineOne(CGAMatcher& matcher, Worker& worker, int g);
    std::unique_ptr<Worker> takeWorker();
    void giveWorker(std::unique_ptr<Worker> worker);
    void runBandThread(CGAMatcher& matcher);
    void cancelBand();
    // The text cells' tabulation (text_refine.h), which the first step does before its band.
    bool tabulatingCells() const { return !textLists.empty() && cellsDone < textCells.parts(); }
    // Tabulates the next parts on the pool until all are done (or, with a deadline, until it
    // has passed); true once all are done.
    bool tabulateCells(CGAMatcher& matcher, std::chrono::steady_clock::time_point deadline);
    void touch(int first, int end);
    // The bookkeeping once the band up to bandEnd is done; the value of step.
    bool endBand(CGAMatcher& matcher, int bandEnd);

    void refineGroup(CGAMatcher& matcher, Worker& worker, int g);
    // The options besides current that the first pass also refines row group g under: the
    // closest by the greedy search's row error.
    std::vector<int> optionsToRevisit(const CGAMatcher& matcher, int g, int current) const;
    // Row group other (another option) replaces group when its first sweeps end below group's
    // error; it is then refined to the end. sweeps(group, limit) runs repeatSweeps.
    template <class Sweeps> bool adoptIfBetter(Group& group, Group& other, Sweeps sweeps);
    // Calls sweep(changed) until a sweep changes nothing or limit sweeps have run; returns the
    // number run, or passes() once a sweep changed nothing (nothing more to gain).
    template <class Sweep> int repeatSweeps(int limit, Sweep sweep) {
        for (int k = 0; k < limit;) {
            bool any = false;
            sweep(any);
            ++k;
            if (!any)
                return passLimit;
        }
        return limit;
    }
    std::int64_t sweep(CGAMatcher& matcher, Worker& worker, int g, Group& group, bool& changed);
    std::int64_t scoreGroup(CGAMatcher& matcher, Worker& worker, int g, const Group& group);
    void freshStart(CGAMatcher& matcher, Worker& worker, int g, Group& group);
    void render(CGAMatcher& matcher, int g, int option, int position, int candidate);
    void store(CGAMatcher& matcher, int g, const Group& group);
    void shortlist(CGAMatcher& matcher, Worker& worker, int g, const Group& group, int position,
                   std::vector<int>& out);
    void cellShortlist(CGAMatcher& matcher, Worker& worker, int g, const Group& group, int p,
                       std::vector<int>& out);
    void solveRow(CGAMatcher& matcher, Worker& worker, int g, Group& group);
    // Entries per position of the text shortlists (the row solver may take more than a sweep).
    int cellListLength() const;
    void rebuildPatterns(CGAMatcher& matcher);

    // The graphics options under the perceptual and pixel measures: the lines scored from tabulated
    // colours (GraphicsLine), the colour plane written once a row group is done.
    bool tabulated(const CGAMatcher& matcher) const;
    const GraphicsColours& coloursOf(CGAMatcher& matcher, int option);
    void refineTabulatedGroup(CGAMatcher& matcher, Worker& worker, int g);
    std::int64_t scoreTabulated(CGAMatcher& matcher, Worker& worker, const Group& group);
    std::int64_t sweepTabulated(Worker& worker, Group& group, bool& changed);
    void renderGroup(CGAMatcher& matcher, int g, const Group& group);

    std::vector<Group> groups;
    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex workersMutex;
    std::unique_ptr<Band> band; // under way; none between bands
    struct OptionColours;
    std::vector<std::unique_ptr<OptionColours>> optionColours; // per option, built when needed
    Byte borderColour = 0;
    // The perceptual text shortlists (text_refine.h): per row group, per position.
    TextCells textCells;
    std::vector<std::vector<int>> textLists;
    TextRowSolver rowSolver;
    int cellsDone = 0; // parts of the text cells' tabulation
    int touchedFirst = 0;
    int touchedEnd = 0;
    int currentPass = 0;
    int passLimit = 0;
    int nextGroup = 0;
    int completedPasses = 0;
    bool anyChange = false;
    int changedOptions = 0;
    int positions = 0; // per row group
    int samples = 0;   // per position
    RefineObjective objective = RefineObjective::perceptual;
};
