/*
 * Runs the refine search of CGAMatcher on small pictures and inspects what it leaves behind. A
 * table of cases covers graphics and text modes under several objectives, and setUp() puts one
 * case into a MatcherRig before the rig is started. One test rescores the whole colour plane after
 * each step and compares the scores, one redraws the plane from the video memory words, and one
 * looks at what ends the passes. The random generators have fixed seeds, so the input pictures are
 * the same on each run.
 */
#include "model/refine_search.h"

#include "model/line_objective.h"
#include "model/matcher_test_helpers.h"

#include <gtest/gtest.h>

namespace {

// The refine search's error of the colour plane as it stands, scored afresh line by line.
std::int64_t planeError(const MatcherRig& rig, const Picture& picture, RefineObjective kind) {
    const CGAMatcher& m = *rig.matcher;
    std::int64_t sum = 0;
    for (int y = 0; y < m.totalRows(); ++y) {
        // A new LineObjective for each scanline carries nothing over from the search, so an error
        // in the search's own running sums shows up against this total.
        LineObjective line;
        line.prepare(kind, rig.table, rig.decoder, picture.row(y), m.targetPlane().row(y),
                     picture.width());
        sum += line.score(m.colourPlane().row(y));
    }
    return sum;
}

struct Case {
    const char* name;
    int mode;
    int background;
    int characterHeight;
    RefineObjective objective;
};

const Case cases[] = {
    {"1bpp", 2, 15, 1, RefineObjective::perceptual},
    {"1bpp signal", 2, 15, 1, RefineObjective::signal},
    {"1bpp auto foreground", 2, 16, 1, RefineObjective::perceptual},
    {"2bpp auto background", 3, 16, 1, RefineObjective::perceptual},
    {"40-column text, height 2", 0, 0, 2, RefineObjective::perceptual},
    {"40-column text, signal", 0, 0, 2, RefineObjective::signal},
    {"40-column text, pixel", 0, 0, 2, RefineObjective::pixel},
    {"2bpp auto background, pixel", 3, 16, 1, RefineObjective::pixel},
    {"80-column text, doubled", 1, 0, 0, RefineObjective::perceptual},
    {"auto mode", 4, 16, 1, RefineObjective::perceptual},
};

void setUp(MatcherRig& rig, const Case& c, int passes) {
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = static_cast<Mode>(c.mode);
    rig.settings.background = c.background;
    rig.settings.characterHeight = c.characterHeight;
    rig.settings.search = CGAMatcher::Search::refine;
    rig.settings.refineObjective = c.objective;
    rig.settings.refinePasses = passes;
    // More than one thread, so that the tests also cover the sharing of work between threads.
    m.threadCount = 3;
}

} // namespace

TEST(RefineSearch, NeverRaisesTheErrorItMinimises) {
    std::mt19937 random(14);
    for (const Case& c : cases) {
        for (int picture = 0; picture < 2; ++picture) {
            SCOPED_TRACE(std::string(c.name) + ", picture " + std::to_string(picture));
            MatcherRig rig;
            setUp(rig, c, 6);
            // A width the positions do not fill: samples beyond the last are the border's.
            Picture input = randomPicture(random, picture == 0 ? 64 : 61, 4);
            rig.start(input);
            // -1 means not yet measured. It survives only if refinement() stays null to the end,
            // which the assertion after the loop reports.
            std::int64_t greedy = -1;
            std::int64_t last = -1;
            while (rig.matcher->isActive()) {
                rig.matcher->step();
                if (rig.matcher->refinement() == nullptr)
                    continue;
                std::int64_t now = planeError(rig, input, c.objective);
                if (greedy < 0) {
                    // The greedy match has just settled its last row group.
                    greedy = last = now;
                    continue;
                }
                // Equality is allowed, since a step may leave the plane as it was.
                EXPECT_LE(now, last);
                last = now;
            }
            ASSERT_GE(greedy, 0) << "the refine search never started";
            // Random pixels are far from any greedy optimum: the sweeps must find something.
            EXPECT_LT(last, greedy);
            // The total the search keeps must equal the full rescoring of the final plane.
            EXPECT_EQ(rig.matcher->refinement()->totalError(), last);
        }
    }
}

TEST(RefineSearch, StoredWordsAndPatternsShowTheRefinedPicture) {
    std::mt19937 random(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatcherRig rig;
        setUp(rig, c, 3);
        Picture input = randomPicture(random, 64, 4);
        rig.start(input);
        rig.finish();
        const CGAMatcher& m = *rig.matcher;
        ASSERT_NE(m.refinement(), nullptr);
        String rom = FileSystemObject(String(TORVANE_TEST_ROM)).contents();

        // Each row group rendered from its video memory words and row option gives the plane.
        int lines = m.linesPerRowGroup();
        // Samples covered by one video memory word, taken from the last option searched.
        int step = CGAMatcher::positionStepFor(m.searchedOptionEnd() - 1);
        for (int y = 0; y < m.totalRows(); ++y) {
            int group = y / lines;
            // rowOptions() is indexed by scanline, so a group's option is read at its first line.
            int option = m.searchesSeveralOptions() ? m.rowOptions()[group * lines]
                                                    : m.firstSearchedOption();
            const Byte* row = m.colourPlane().row(y) + 7;
            for (int x = 0; x < 64; ++x) {
                // With a step of 16 there are 4 words to a row group: sample 37 of group 1 comes
                // from word 4 + 2 = 6.
                unsigned word = m.vram()[(64 / step) * group + x / step];
                int expected;
                if (option >= 80) {
                    int width = option == 80 ? 2 : 1;
                    int column = (x % (8 * width)) / width;
                    int glyphLine = m.settings().characterHeight != 0 ? y % lines : 0;
                    // A glyph takes 8 bytes, one per line. The word's low byte is the character,
                    // bits 8 to 11 the foreground and bits 12 to 15 the background.
                    Byte glyph = rom[6144 + 8 * (word & 255) + glyphLine];
                    bool on = ((glyph << column) & 0x80) != 0;
                    expected = on ? (word >> 8) & 15 : (word >> 12) & 15;
                } else {
                    // Screen order: low byte then high byte, leftmost pixel in the high bits.
                    int byteIndex = (x % 16) / 8;
                    int bits = (word >> (8 * byteIndex)) & 255;
                    if (option >= 64) {
                        bool on = ((bits << (x % 8)) & 0x80) != 0;
                        expected = on ? option & 15 : 0;
                    } else {
                        int value = (bits >> (6 - 2 * ((x % 8) / 2))) & 3;
                        const int base[4] = {0, 8, 1, 9};
                        // Value 0 is the background colour, the rest come from the palette in the
                        // option's upper bits: option 0x1f with value 3 gives 8 + 6 = 14.
                        expected = value == 0 ? option & 15 : base[option >> 4] + 2 * value;
                    }
                }
                ASSERT_EQ(row[x], expected) << "scanline " << y << ", sample " << x;
            }
        }
        EXPECT_EQ(contentsOf(rig.observer.patterns), windowsOf(m.colourPlane(), 7, 64 + 7, 4));
    }
}

TEST(RefineSearch, StopsAfterThePassLimitOrAQuietPass) {
    std::mt19937 random(5);
    MatcherRig rig;
    setUp(rig, cases[0], 1);
    rig.start(randomPicture(random, 64, 8));
    rig.finish();
    EXPECT_EQ(rig.matcher->refinement()->passesRun(), 1);

    // A flat grey picture in 1bpp: a second sweep finds nothing the first left.
    MatcherRig flat;
    setUp(flat, cases[0], 50);
    flat.start(filledPicture(64, 2, Vector3<Byte>(128, 128, 128)));
    flat.finish();
    EXPECT_LT(flat.matcher->refinement()->passesRun(), 50);
}
