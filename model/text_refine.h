#pragma once

// The refine search's candidates in the text modes. A text position has up to 65536 candidates
// (character and attribute); most of a cell's decoded pixels depend on the cell's own samples
// only (the decoder's window spans eight samples, a 40-column cell sixteen), so how close the
// interior of each cell comes to the input can be scored without its neighbours, once per
// position, for every distinct cell the character set shows. The decoded interior colours of
// every glyph line under every attribute are tabulated once per match; a position's score of a
// cell is then a few table reads and colour distances per pixel. The best cells by that score
// are the ones the refine search tries against its exact (neighbourhood) objective.

#include "model/line_objective.h"

#include <cstdint>
#include <functional>
#include <vector>

class CGAMatcher;

class TextCells {
public:
    // Per thread: the sums of one position.
    struct Scratch {
        std::vector<float> lineCost; // per line: per distinct glyph line, per attribute
        std::vector<std::pair<float, int>> ranked;
    };

    // Tabulates the option's cells (a text option of the matcher's current match).
    void prepare(CGAMatcher& matcher, int option);
    // The same in parts: begin, then every part from 0 to parts() - 1, in any order and on any
    // threads (each fills its own entries); closest needs them all.
    void begin(CGAMatcher& matcher, int option);
    int parts() const { return static_cast<int>(partLines.size()); }
    void tabulate(const CGAMatcher& matcher, int part);
    int option() const { return option_; }

    // The count candidates whose cell interiors come closest to the input at position p of row
    // group g, closest first, into out.
    void closest(const CGAMatcher& matcher, int g, int p, int count, Scratch& scratch,
                 std::vector<int>& out) const;

private:
    int option_ = -1;
    int samples = 0;
    int lines = 0;
    int interiorFirst = 0; // first pixel of a cell that depends on the cell alone
    int interiorCount = 0;
    // The glyph lines the character set uses, per line of a row group: their bytes.
    std::vector<std::vector<int>> glyphLines;
    // Decoded interior pixels, per line, per pixel of the interior, per glyph line index and
    // attribute (entry index * 256 + attribute): L*, a* and b* in three planes, so that one
    // pixel's distances to every entry are taken a few lanes at a time.
    struct Planes {
        std::vector<float> lightness, a, b;
    };
    std::vector<Planes> interior;
    // Per part of the tabulation: its line and glyph line.
    std::vector<std::pair<int, int>> partLines;
    // Every candidate the search may choose, with the index of its glyph line per line.
    std::vector<int> candidates;
    std::vector<std::uint8_t> candidateLines; // lines entries per candidate
};

// The best row of cells out of a shortlist per position, exactly, for the perceptual objective
// in 40-column text: there a decoded pixel spans eight samples and a blurred one sixteen, so
// every term of a line depends on one cell or on two neighbouring ones, and the line's error is
// a sum along a chain. A dynamic programme over the positions (Viterbi, the cell before as the
// state) finds the row whose error is lowest among every combination of shortlisted cells.
class TextRowSolver {
public:
    // Per thread: the working state of one row group.
    struct Scratch {
        std::vector<std::vector<Byte>> rows;
        std::vector<int> choices; // per position: its list
        std::vector<std::int64_t> best, next;
        std::vector<int> from; // per position and entry: the entry before on the best path
        std::vector<std::int64_t> unaryError;
        // solvePixels: the choices' samples, edges and the tabulated pair terms.
        std::vector<Byte> cells;
        std::vector<int> count;
        std::vector<std::uint32_t> rightKeys, leftKeys; // per line, per choice
        std::vector<int> rightEdge, leftEdge;           // per line, per choice: distinct edge
        std::vector<int> jointRight, jointLeft;         // per choice: distinct edges of all lines
        std::vector<std::uint32_t> distinctRight, distinctLeft;
        std::vector<int> subRight, subLeft;
        std::vector<std::uint32_t> subKeys;
        std::vector<std::int64_t> subTable;
        std::vector<std::int64_t> lineTable; // per line: right edge x left edge
        std::vector<std::int64_t> jointTable;
        std::vector<int> jointRightLines, jointLeftLines; // per joint edge, per line
        std::vector<std::int64_t> rightBest;
        std::vector<int> rightFrom, leftFrom;
        std::vector<int> order;
    };

    // Sets up the partition of a line's terms for the matcher's current match; ready tells
    // whether the option's rows can be solved so (cells of sixteen samples).
    void prepare(const CGAMatcher& matcher, int option);
    bool ready() const { return option_ >= 0; }
    int option() const { return option_; }

    // Chooses the cells of row group g, position p from candidates[p] and the listLength
    // entries of lists from p * stride; lines hold the group's line objectives (prepared).
    // The colour plane and candidates then hold the best row; returns the error of that row
    // over every term that depends on a cell (the line objectives' kept terms are not updated).
    // pause, when given, is called between two positions (the caller may stop its thread there
    // for a while; nothing of the match is touched by the solver until it returns).
    std::int64_t solve(CGAMatcher& matcher, std::vector<LineObjective>& lines, int g,
                       std::vector<int>& candidates, const std::vector<int>& lists, int stride,
                       int listLength, Scratch& scratch,
                       const std::function<void()>& pause = {}) const;

    // The same for the pixel terms alone (the blurred terms left out), for long lists: the
    // pixels a pair of neighbouring cells shares depend only on the last seven samples of the
    // first and the first seven of the second, so the pair terms are tabulated per distinct
    // edge (far fewer than pairs of cells), each pixel per distinct part of the edges it reads.
    std::int64_t solvePixels(CGAMatcher& matcher, std::vector<LineObjective>& lines, int g,
                             std::vector<int>& candidates, const std::vector<int>& lists,
                             int stride, int listLength, Scratch& scratch,
                             const std::function<void()>& pause = {}) const;

private:
    struct Range {
        int low = 0, high = 0, blurLow = 0, blurHigh = 0;
    };
    std::int64_t terms(std::vector<LineObjective>& lines, Scratch& scratch,
                       const Range& range) const;
    void draw(CGAMatcher& matcher, Scratch& scratch, int p, int candidate) const;
    // The row group's colour rows into scratch.rows, to draw trials in.
    void copyRows(const CGAMatcher& matcher, int g, Scratch& scratch) const;
    // Position p's choices (scratch.choices, listLength + 1 entries a position); their number.
    int listChoices(int p, const std::vector<int>& candidates, const std::vector<int>& lists,
                    int stride, int listLength, Scratch& scratch) const;
    // The best row's last choice (scratch.best) and the way back to it (scratch.from): into
    // candidates and the plane; returns its error.
    std::int64_t takeBest(CGAMatcher& matcher, int g, std::vector<int>& candidates, int n,
                          Scratch& scratch) const;

    int option_ = -1;
    int samples = 0;
    int lines_ = 0;
    int positions = 0;
    std::vector<Range> unary; // terms of one cell, per position
    std::vector<Range> pair;  // terms of cells p and p + 1, per p
};
