/*
 * Compares the colour planes of complete matches made with the lookahead and greedy searches on
 * the same picture. Each setting runs through matched, which builds a new rig, so no state passes
 * from one match to the next. One test removes diffusion and expects equal planes; the other
 * diffuses the whole error and expects equality for one position but a difference for two.
 */
#include "model/lookahead_search.h"

#include "model/matcher_test_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Setting {
    const char* name;
    int mode, background, characterHeight;
};

// The numbers are cast to Mode: 2 is graphics1bpp, 3 graphics2bpp and 0 text40, so both ways of
// building candidate lists are covered.
const Setting settings[] = {
    {"1bpp", 2, 15, 1},
    {"2bpp auto background", 3, 16, 1},
    {"40-column text, height 2", 0, 0, 2},
};

Bitmap<Byte> matched(const Setting& s, const Picture& input, CGAMatcher::Search search,
                     int positions, int diffusion) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = static_cast<Mode>(s.mode);
    rig.settings.background = s.background;
    rig.settings.characterHeight = s.characterHeight;
    rig.settings.search = search;
    rig.settings.lookaheadPositions = positions;
    rig.settings.horizontalDiffusion = diffusion;
    rig.settings.verticalDiffusion = diffusion;
    rig.start(input);
    rig.finish();
    return m.colourPlane();
}

// Compares a's width and height only, so both planes must have the same size.
bool samePlanes(const Bitmap<Byte>& a, const Bitmap<Byte>& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width())) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(LookaheadSearch, WithoutDiffusionEveryPositionStandsAloneAsInTheGreedySearch) {
    // With no error carried on, a choice cannot change the errors of the positions after it, so
    // the best sequence starts with the greedy choice.
    std::mt19937 random(8);
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        Picture input = randomPicture(random, 64, 4);
        Bitmap<Byte> greedy = matched(s, input, CGAMatcher::Search::greedy, 1, 0);
        EXPECT_TRUE(samePlanes(matched(s, input, CGAMatcher::Search::lookahead, 3, 0), greedy));
    }
}

TEST(LookaheadSearch, LooksAheadWhenTheErrorIsDiffused) {
    // On a photograph some position is better served by a worse first choice.
    Picture sample = loadSample("chelsea_320x200.png");
    Picture input(640, 8);
    input.copyFrom(sample.subBitmap(0, 96, 640, 8));
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        Bitmap<Byte> greedy = matched(s, input, CGAMatcher::Search::greedy, 1, 256);
        // A window of one position has nothing to trade against, so the cheapest candidate wins,
        // as in the greedy search.
        EXPECT_TRUE(samePlanes(matched(s, input, CGAMatcher::Search::lookahead, 1, 256), greedy));
        EXPECT_FALSE(samePlanes(matched(s, input, CGAMatcher::Search::lookahead, 2, 256), greedy));
    }
}
