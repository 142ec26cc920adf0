/*
 * Checks the text refine search's shortlist and its row solver on small random pictures, matched
 * first so that there is a plane to work on. Shortlists from TextCells feed TextRowSolver, whose
 * answer is compared with a brute-force search over the same choices. The solver overwrites both
 * the candidates and the matcher's plane, so the brute-force result has to be taken before it
 * runs.
 */
#include "model/text_refine.h"

#include "model/line_objective.h"
#include "model/matcher_test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

constexpr int text40 = 80;
constexpr int text80 = 81;

// A finished greedy match in 40-column text at character height 2 on a random picture.
Picture startText(MatcherRig& rig, std::mt19937& random, int width) {
    rig.settings.mode = Mode::text40;
    rig.settings.background = 0;
    rig.settings.characterHeight = 2;
    // One row group high. Cells are sixteen samples wide here, so a width of 64 gives four
    // positions and 48 gives three.
    Picture picture = randomPicture(random, width, 2);
    rig.start(picture);
    rig.finish();
    return picture;
}

// The index i serves both as line of the group and as picture row, so these objectives fit row
// group 0 only.
std::vector<LineObjective> objectives(const MatcherRig& rig, const Picture& picture,
                                      RefineObjective kind = RefineObjective::perceptual) {
    const CGAMatcher& m = *rig.matcher;
    std::vector<LineObjective> lines(static_cast<std::size_t>(m.linesPerRowGroup()));
    for (int i = 0; i < m.linesPerRowGroup(); ++i)
        lines[static_cast<std::size_t>(i)].prepare(kind, rig.table,
                                                   rig.decoder, picture.row(i),
                                                   m.targetPlane().row(i), picture.width());
    return lines;
}

} // namespace

TEST(TextCells, ListsDistinctCandidatesTheSearchMayChoose) {
    std::mt19937 random(21);
    MatcherRig rig;
    startText(rig, random, 64);
    TextCells cells;
    cells.prepare(*rig.matcher, text40);
    TextCells::Scratch scratch;
    std::vector<int> list;
    for (int p = 0; p < 4; ++p) {
        cells.closest(*rig.matcher, 0, p, 200, scratch, list);
        ASSERT_EQ(list.size(), 200u);
        EXPECT_EQ(std::set<int>(list.begin(), list.end()).size(), list.size());
        for (int f : list) {
            // A candidate holds its character in the low eight bits and its attribute above:
            // 0x3341 is character 0x41 under attribute 0x33, which is solid because both halves
            // are 3.
            int attribute = f >> 8;
            bool solid = (attribute & 15) == (attribute >> 4);
            // A solid attribute shows one cell: a glyph under it would be a copy.
            EXPECT_TRUE(solid || !rig.matcher->skipsCharacter(f & 255)) << f;
        }
        std::set<int> solids;
        for (int f : list) {
            if (((f >> 8) & 15) == (f >> 12)) {
                EXPECT_TRUE(solids.insert(f >> 8).second) << "attribute " << (f >> 8) << " twice";
            }
        }
    }
}

// solve for the perceptual objective, solvePixels (pair terms tabulated per cell edge) for the
// pixel objective.
TEST(TextRowSolver, FindsTheBestRowOfItsListsAndScoresItExactly) {
    std::mt19937 random(8);
    for (int trial = 0; trial < 6; ++trial) {
        bool pixels = trial % 2 == 1;
        SCOPED_TRACE("trial " + std::to_string(trial) + (pixels ? ", pixel" : ", perceptual"));
        MatcherRig rig;
        // Three positions of sixteen samples: every combination can be tried.
        Picture picture = startText(rig, random, 48);
        CGAMatcher& m = *rig.matcher;
        TextRowSolver solver;
        solver.prepare(m, text40);
        ASSERT_TRUE(solver.ready());
        TextCells cells;
        cells.prepare(m, text40);
        TextCells::Scratch cellScratch;
        // The stride is wider than the list, so position 1 starts at entry 5 and entries 3 and 4
        // are padding that the solver must not take as choices.
        constexpr int positions = 3, listed = 3, stride = 5;
        std::vector<int> lists(positions * stride, 0);
        std::vector<int> list;
        std::vector<int> candidates(positions);
        for (int p = 0; p < positions; ++p) {
            cells.closest(m, 0, p, 40, cellScratch, list);
            // Far down the ranking as well as its top, so that the lists disagree with it.
            std::shuffle(list.begin(), list.end(), random);
            std::copy_n(list.begin(), listed, lists.begin() + p * stride);
            // The fourth shuffled entry becomes the current cell. It differs from the three listed
            // ones, and the plane need not show it yet.
            candidates[static_cast<std::size_t>(p)] = list[listed];
        }
        std::vector<LineObjective> lines = objectives(
            rig, picture, pixels ? RefineObjective::pixel : RefineObjective::perceptual);

        // Every row of the lists (each position: its current cell or one of its list), scored
        // whole.
        auto rowError = [&](const std::vector<int>& row) {
            std::int64_t sum = 0;
            for (int i = 0; i < 2; ++i) {
                std::vector<Byte> colours(m.colourPlane().row(i),
                                          m.colourPlane().row(i) + m.colourPlane().width());
                // Cells start after seven samples of margin, so position 2 is drawn from sample
                // 39. Samples outside the cells keep the plane's values.
                for (int p = 0; p < positions; ++p)
                    m.renderCandidate(text40, colours.data() + 7 + 16 * p,
                                      row[static_cast<std::size_t>(p)], i);
                // Scoring a copy leaves the prepared objective untouched for the solver.
                LineObjective line = lines[static_cast<std::size_t>(i)];
                sum += line.score(colours.data());
            }
            return sum;
        };
        std::int64_t best = INT64_MAX;
        for (int k = 0; k < 64; ++k) {
            std::vector<int> row(positions);
            for (int p = 0; p < positions; ++p) {
                // Two bits of k choose each position's cell, 3 meaning the current one. For k = 27
                // the positions take 3, 2 and 1: the current cell, lists[7] and lists[11].
                int e = (k >> (2 * p)) & 3;
                row[static_cast<std::size_t>(p)] =
                    e == listed ? candidates[static_cast<std::size_t>(p)] : lists[p * stride + e];
            }
            best = std::min(best, rowError(row));
        }

        TextRowSolver::Scratch scratch;
        std::int64_t solved =
            pixels ? solver.solvePixels(m, lines, 0, candidates, lists, stride, listed, scratch)
                   : solver.solve(m, lines, 0, candidates, lists, stride, listed, scratch);
        // Errors are compared rather than cells, since two rows may tie for the lowest error.
        EXPECT_EQ(solved, best);
        EXPECT_EQ(rowError(candidates), best);
        // The plane holds the chosen row.
        std::int64_t planeError = 0;
        // Scores the plane as it stands, without redrawing, so a solver that updated only the
        // candidates would fail here.
        for (int i = 0; i < 2; ++i)
            planeError += lines[static_cast<std::size_t>(i)].score(m.colourPlane().row(i));
        EXPECT_EQ(planeError, best);
    }
}

TEST(TextRowSolver, TakesOnlyCellsWhoseTermsSpanTwoCells) {
    std::mt19937 random(2);
    MatcherRig rig;
    startText(rig, random, 64);
    TextRowSolver solver;
    solver.prepare(*rig.matcher, text40);
    EXPECT_TRUE(solver.ready());
    // Eight-sample cells: a blurred pixel spans three of them.
    MatcherRig narrow;
    narrow.settings.mode = Mode::text80;
    narrow.settings.characterHeight = 2;
    narrow.start(randomPicture(random, 64, 2));
    narrow.finish();
    // The solver is reused on purpose: preparing it for an unsuitable option must also undo the
    // readiness left by the first call.
    solver.prepare(*narrow.matcher, text80);
    EXPECT_FALSE(solver.ready());
}
