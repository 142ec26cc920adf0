#include "model/matcher_test_helpers.h"
#include "model/refine_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <vector>

namespace {

std::vector<int> waveform(const CGAMatcher& m, int option, int candidate, int line) {
    const short* entries = m.waveform(option, candidate, line);
    return std::vector<int>(entries, entries + CGAMatcher::samplesFor(option) + 1);
}

// Colour 15 throughout: levels 226, 197, 228, 201 at phases 0 to 3, and
// entry j centred on a sample of phase (j + 3) mod 4:
// j = 0: 2 x (228 + 3 x 201 + 226) - 197 - 197 = 1720, and so on.
TEST(CGAMatcherMatch, WaveformOfASteadyCandidate) {
    MatcherRig rig;
    rig.settings.background = 15;
    rig.start(filledPicture(16, 1, Vector3<Byte>(90, 90, 90)));
    EXPECT_EQ(waveform(*rig.matcher, 79, 0b1111, 0),
              (std::vector<int>{1720, 1696, 1688, 1712, 1720}));
}

// Candidate 1000 of 1bpp colour 15 repeated along the line reads
// ... 0 0 0 | 15 0 0 0 | 15 0 0 ...; entry 0 is centred on its first sample.
TEST(CGAMatcherMatch, WaveformSeesTheRepeatedNeighbours) {
    MatcherRig rig;
    rig.start(filledPicture(16, 1, Vector3<Byte>(90, 90, 90)));
    const CompositeTable& t = rig.table;
    int l[5] = {t.level(0, 0, 1), t.level(0, 0, 2), t.level(0, 15, 3), t.level(15, 0, 0),
                t.level(0, 0, 1)};
    int j0 = 2 * (l[1] + 3 * l[2] + l[3]) - l[0] - l[4];
    std::vector<int> w = waveform(*rig.matcher, 79, 0b1000, 0);
    EXPECT_EQ(w[0], j0);
    EXPECT_EQ(w[4], j0) << "entry s is the first sample of the repetition";
}

TEST(CGAMatcherMatch, TextWaveformsCoverEveryLine) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::text40;
    rig.settings.characterHeight = 8;
    rig.start(filledPicture(32, 8, Vector3<Byte>(90, 90, 90)));
    // The smiley's lines 0 and 1 differ; a solid attribute's lines do not.
    EXPECT_NE(waveform(m, 80, 0x1E01, 0), waveform(m, 80, 0x1E01, 1));
    EXPECT_EQ(waveform(m, 80, 0x4401, 0), waveform(m, 80, 0x4401, 1));
    EXPECT_EQ(waveform(m, 80, 0x4401, 0).size(), 17u);
}

// The target is the filtered signal of the picture centred on each sample: a
// single bright grey pixel gives a symmetric peak at its own column.
TEST(CGAMatcherMatch, TargetIsCentredOnThePictureSample) {
    MatcherRig rig;
    Picture picture = filledPicture(24, 1, Vector3<Byte>(0, 0, 0));
    picture.pixel(10, 0) = Vector3<Byte>(255, 255, 255);
    rig.start(picture);
    const short* target = rig.matcher->targetPlane().row(0);
    ASSERT_EQ(rig.matcher->targetPlane().width(), 25);
    int peak = 0;
    for (int x = 0; x <= 24; ++x)
        if (target[x] > target[peak])
            peak = x;
    EXPECT_EQ(peak, 10);
    for (int d = 1; d < 6; ++d)
        EXPECT_NEAR(target[10 - d], target[10 + d], 16) << d;
    EXPECT_EQ(target[0], 0);
    EXPECT_EQ(target[24], 0);
}

// With no diffusion each position is chosen on its own: white samples take
// the foreground, black ones stay black, and the nibbles land in the word as
// the card's display bytes (samples 0-7 in the low byte, leftmost high).
TEST(CGAMatcherMatch, HandCheckedTinyMatch) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.horizontalDiffusion = 0;
    rig.settings.verticalDiffusion = 0;
    Picture picture = filledPicture(32, 2, Vector3<Byte>(0, 0, 0));
    for (int x = 0; x < 8; ++x)
        picture.pixel(x, 0) = Vector3<Byte>(255, 255, 255);
    for (int x = 0; x < 32; ++x)
        picture.pixel(x, 1) = Vector3<Byte>(255, 255, 255);
    rig.start(picture);
    EXPECT_EQ(rig.finish(), 2);
    ASSERT_EQ(m.vram().count(), 4);
    EXPECT_EQ(m.vram()[0], 0x00FF);
    EXPECT_EQ(m.vram()[1], 0x0000);
    EXPECT_EQ(m.vram()[2], 0xFFFF);
    EXPECT_EQ(m.vram()[3], 0xFFFF);
    for (int x = 0; x < 32; ++x) {
        EXPECT_EQ(m.colourPlane().pixel(x + 7, 0), x < 8 ? 15 : 0) << x;
        EXPECT_EQ(m.colourPlane().pixel(x + 7, 1), 15) << x;
    }
    EXPECT_EQ(rig.observer.updates, 2);
}

TEST(CGAMatcherMatch, PictureLowerThanARowGroupEndsAtOnce) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::text40;
    rig.settings.characterHeight = 8;
    rig.start(filledPicture(32, 5, Vector3<Byte>(200, 10, 10)));
    EXPECT_FALSE(m.isActive());
    EXPECT_FALSE(m.step());
    EXPECT_EQ(m.vram().count(), 0);
    EXPECT_EQ(m.totalRows(), 0);
    EXPECT_EQ(rig.observer.updates, 0);
}

TEST(CGAMatcherMatch, IncompleteLastRowGroupKeepsTheBorder) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::text40;
    rig.settings.characterHeight = 3;
    rig.settings.background = 4;
    rig.start(filledPicture(32, 8, Vector3<Byte>(250, 250, 250)));
    EXPECT_EQ(m.totalRows(), 6);
    EXPECT_EQ(rig.finish(), 2);
    EXPECT_EQ(m.rowsSettled(), 6);
    EXPECT_EQ(m.vram().count(), 2 * 2);
    for (int y = 6; y < 8; ++y)
        for (int x = 0; x < 46; ++x)
            EXPECT_EQ(m.colourPlane().pixel(x, y), 4) << x << "," << y;
    int matched = 0;
    for (int x = 7; x < 39; ++x)
        matched += m.colourPlane().pixel(x, 0) != 4;
    EXPECT_GT(matched, 0);
}

// Every foreground is tried on every scanline (16 steps), then the winner is
// matched for good (one more), and the winner is recorded for the scanline.
TEST(CGAMatcherMatch, AutoBackgroundTriesEveryForegroundPerScanline) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.background = 16;
    std::mt19937 random(3);
    rig.start(randomPicture(random, 48, 4));
    EXPECT_TRUE(m.searchesSeveralOptions());
    EXPECT_EQ(rig.finish(), 4 * 17);
    EXPECT_EQ(rig.observer.updates, 4 * 17);
    for (int y = 0; y < 4; ++y) {
        EXPECT_GE(m.rowOptions()[y], 64);
        EXPECT_LT(m.rowOptions()[y], 80);
    }
}

// The statistics must see only what is shown: the windows of the settled
// rows, none of the options that were tried and lost.
TEST(CGAMatcherMatch, PatternSetHoldsOnlyTheSettledPicture) {
    for (Mode mode : {Mode::graphics1bpp, Mode::graphics2bpp, Mode::automatic}) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        MatcherRig rig;
        CGAMatcher& m = *rig.matcher;
        rig.settings.mode = mode;
        rig.settings.background = 16;
        std::mt19937 random(11 + static_cast<int>(mode));
        rig.start(randomPicture(random, 48, 3));
        rig.finish();
        EXPECT_EQ(contentsOf(rig.observer.patterns), windowsOf(m.colourPlane(), 7, 48 + 7, 3));
    }
}

TEST(CGAMatcherMatch, AutoModeSettlesEachScanlineUnderOneOption) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::automatic;
    rig.settings.characterHeight = 1;
    std::mt19937 random(5);
    rig.start(randomPicture(random, 32, 3));
    EXPECT_EQ(m.firstSearchedOption(), 0);
    EXPECT_EQ(m.searchedOptionEnd(), 81);
    EXPECT_EQ(rig.finish(), 3 * 82);
    for (int y = 0; y < 3; ++y)
        EXPECT_LE(m.rowOptions()[y], 80);
}

TEST(CGAMatcherMatch, RestartKeepsRowOptionsOfRowsNotMatchedAgain) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.background = 16;
    std::mt19937 random(9);
    rig.start(randomPicture(random, 32, 3));
    rig.finish();
    std::vector<int> before(m.rowOptions().begin(), m.rowOptions().end());
    m.initialise();
    for (int i = 0; i < 17; ++i)
        m.step();
    EXPECT_EQ(m.rowsSettled(), 1);
    EXPECT_EQ(m.rowOptions()[1], before[1]);
    EXPECT_EQ(m.rowOptions()[2], before[2]);
}

TEST(CGAMatcherMatch, SkipTableOfEachCharacterSet) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::text40;
    auto allowed = [&] {
        std::vector<int> codes;
        for (int ch = 0; ch < 256; ++ch)
            if (!m.skipsCharacter(ch))
                codes.push_back(ch);
        return codes;
    };
    Picture picture = filledPicture(16, 8, Vector3<Byte>(90, 90, 90));
    rig.settings.palette = 0;
    rig.start(picture);
    EXPECT_EQ(allowed(), (std::vector<int>{0xdd}));
    rig.settings.palette = 2;
    rig.start(picture);
    EXPECT_EQ(allowed(), (std::vector<int>{0x13, 0x55, 0xb0, 0xb1}));
    rig.settings.palette = 3;
    rig.settings.characterHeight = 8;
    rig.start(picture);
    std::vector<int> codes = allowed();
    // Blank (0, 32, 255), solid (219), the inverse bullet and circle (8,
    // 10) and the right half block, the inverse of the left one (222), are
    // out; the 8x8 font has no other duplicates or inverses.
    for (int ch : {0, 32, 255, 219, 8, 10, 222, 223})
        EXPECT_TRUE(m.skipsCharacter(ch)) << ch;
    EXPECT_EQ(codes.size(), 256u - 8u);
    EXPECT_FALSE(m.skipsCharacter(7));
    EXPECT_FALSE(m.skipsCharacter(221));
    rig.settings.mode = Mode::graphics1bpp;
    rig.start(picture);
    EXPECT_EQ(allowed().size(), 256u);
}

// Steps cut short at every position (a deadline already past) and taken up again must end
// where whole steps end: the same words, colours, row options and pattern set, in the text
// modes, in "Auto" mode, with the background "Auto" (the option trials go a few options at a
// time) and in a graphics mode of one option, whose rows are never cut. The refine search's
// bands are cut too (inside a row group's sweeps, option revisits and the text row solver), on
// one thread or on several, in every mode.
TEST(CGAMatcherMatch, StepsCutShortEndWhereWholeStepsEnd) {
    Picture sample = loadSample("coffee_320x200.png");
    Picture part = sample.subBitmap(120, 40, 96, 16);
    using Search = MatcherSettings::Search;
    const struct {
        Mode mode;
        int background, characterHeight;
        bool cut;
        Search search;
        int threads; // of the cut steps; the whole ones use the pool
        RefineObjective objective = RefineObjective::perceptual;
    } cases[] = {
        {Mode::text40, 15, 8, true, Search::greedy, 0},
        {Mode::text80, 1, 2, true, Search::greedy, 0},
        {Mode::automatic, 15, 1, true, Search::greedy, 0},
        {Mode::automatic, 15, 2, true, Search::greedy, 0},
        {Mode::graphics2bpp, 16, 1, true, Search::greedy, 0},
        {Mode::graphics1bpp, 15, 1, false, Search::greedy, 0},
        {Mode::graphics1bpp, 15, 1, true, Search::refine, 0},
        {Mode::graphics1bpp, 16, 1, true, Search::refine, 1},
        {Mode::graphics2bpp, 16, 1, true, Search::refine, 0},
        {Mode::graphics2bpp, 16, 1, true, Search::refine, 1},
        {Mode::text40, 15, 8, true, Search::refine, 0},
        {Mode::text40, 15, 2, true, Search::refine, 1},
        {Mode::text80, 1, 2, true, Search::refine, 0},
        {Mode::text40, 15, 2, true, Search::refine, 0, RefineObjective::signal},
        {Mode::graphics2bpp, 16, 1, true, Search::refine, 0, RefineObjective::signal},
        {Mode::text40, 15, 2, true, Search::refine, 0, RefineObjective::pixel},
        {Mode::automatic, 15, 2, true, Search::refine, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " height "
                                        << c.characterHeight << " search "
                                        << static_cast<int>(c.search) << " threads "
                                        << c.threads);
        MatcherRig whole;
        MatcherRig cut;
        for (MatcherRig* rig : {&whole, &cut}) {
            rig->settings.mode = c.mode;
            rig->settings.background = c.background;
            rig->settings.characterHeight = c.characterHeight;
            rig->settings.search = c.search;
            rig->settings.refineObjective = c.objective;
            rig->start(part);
        }
        cut.matcher->threadCount = c.threads;
        int steps = 0;
        while (whole.matcher->step())
            ++steps;
        int calls = 0;
        int cuts = 0;
        int refineCuts = 0;
        while (cut.matcher->stepUntil(std::chrono::steady_clock::now())) {
            ++calls;
            if (cut.matcher->stepUnderWay()) {
                ++cuts;
                if (cut.matcher->refinement() != nullptr)
                    ++refineCuts;
            }
            ASSERT_LT(calls, 100000) << "the cut steps make no progress";
        }
        EXPECT_EQ(refineCuts > 0, c.search == Search::refine);
        if (c.search == Search::refine) {
            ASSERT_NE(whole.matcher->refinement(), nullptr);
            EXPECT_GT(whole.matcher->refinement()->passesRun(), 0);
            EXPECT_EQ(whole.matcher->refinement()->passesRun(),
                      cut.matcher->refinement()->passesRun());
            EXPECT_EQ(whole.matcher->refinement()->totalError(),
                      cut.matcher->refinement()->totalError());
            EXPECT_EQ(whole.matcher->refinement()->optionsChanged(),
                      cut.matcher->refinement()->optionsChanged());
        }
        EXPECT_FALSE(cut.matcher->stepUnderWay());
        EXPECT_EQ(cuts > 0, c.cut);
        // Bands are as many row groups as threads: the steps count only on the same threads.
        if (c.threads == 0) {
            EXPECT_EQ(calls - cuts, steps);
        }
        const CGAMatcher& a = *whole.matcher;
        const CGAMatcher& b = *cut.matcher;
        EXPECT_TRUE(std::equal(a.vram().begin(), a.vram().end(), b.vram().begin(), b.vram().end()));
        EXPECT_TRUE(std::equal(a.rowOptions().begin(), a.rowOptions().end(),
                               b.rowOptions().begin(), b.rowOptions().end()));
        for (int y = 0; y < a.colourPlane().height(); ++y)
            ASSERT_EQ(std::memcmp(a.colourPlane().row(y), b.colourPlane().row(y),
                                  static_cast<std::size_t>(a.colourPlane().width())),
                      0)
                << "row " << y;
        std::vector<std::pair<std::uint32_t, int>> patternsA, patternsB;
        for (const PatternSet::Element& e : whole.observer.patterns)
            patternsA.push_back({e.key, e.phase});
        for (const PatternSet::Element& e : cut.observer.patterns)
            patternsB.push_back({e.key, e.phase});
        EXPECT_EQ(patternsA, patternsB);
        if (c.mode == Mode::automatic) {
            std::set<int> options(a.rowOptions().begin(), a.rowOptions().end());
            EXPECT_GT(options.size(), 1u) << "a picture whose rows take different options";
        }
    }
}

// A refine band stopped at a deadline holds threads waiting to go on: a restart, and the
// matcher's end, give them up without waiting for the band's work.
TEST(CGAMatcherMatch, ARefineBandUnderWayIsGivenUp) {
    Picture part = loadSample("coffee_320x200.png").subBitmap(120, 40, 96, 16);
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "end");
        MatcherRig rig;
        rig.settings.mode = Mode::text40;
        rig.settings.characterHeight = 8;
        rig.settings.search = MatcherSettings::Search::refine;
        rig.start(part);
        int calls = 0;
        while (rig.matcher->stepUntil(std::chrono::steady_clock::now()) &&
               !(rig.matcher->refinement() != nullptr && rig.matcher->stepUnderWay()))
            ASSERT_LT(++calls, 100000);
        ASSERT_TRUE(rig.matcher->stepUnderWay());
        if (!restart) {
            rig.matcher.reset();
            continue;
        }
        rig.matcher->initialise();
        EXPECT_EQ(rig.matcher->refinement(), nullptr);
        EXPECT_FALSE(rig.matcher->stepUnderWay());
        MatcherRig whole;
        whole.settings = rig.settings;
        whole.start(part);
        whole.finish();
        rig.finish();
        EXPECT_TRUE(std::equal(whole.matcher->vram().begin(), whole.matcher->vram().end(),
                               rig.matcher->vram().begin(), rig.matcher->vram().end()));
    }
}

} // namespace
