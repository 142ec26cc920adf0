/*
 * Tests the range check of the settings on its own and then the matcher's handling of them. The
 * first two tests compare the outcome of validate as text, for values at the ends of the ranges
 * and one step beyond. The last two drive a matcher through MatcherRig: one hands it a bad value
 * after a good one, the other follows the decision whether to match from setSettings through
 * initialise to a later change of settings.
 */
#include "model/matcher_settings.h"
#include "model/matcher_test_helpers.h"
#include "support/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns the outcome of validate into text that a test can compare. Only Exception is caught, so
// anything else thrown fails the calling test.
std::string validationMessage(const MatcherSettings& settings) {
    try {
        settings.validate();
    } catch (const Exception& error) {
        return error.message().toStdString();
    }
    return "";
}

TEST(MatcherSettings, EveryFieldAtItsEndsIsValid) {
    MatcherSettings low;
    low.mode = MatcherSettings::Mode::text40;
    low.palette = 0;
    low.background = 0;
    low.characterHeight = MatcherSettings::doubledHeight;
    low.horizontalDiffusion = 0;
    low.verticalDiffusion = 0;
    low.match = MatcherSettings::Match::automatic;
    low.search = MatcherSettings::Search::greedy;
    low.lookaheadPositions = 1;
    low.refinePasses = 1;
    low.refineObjective = MatcherSettings::Objective::signal;
    // The 8 and 512 are written as numbers, not taken from tallestCharacter and largestShare (2 *
    // 256), so lowering either constant fails this test.
    MatcherSettings high;
    high.mode = MatcherSettings::Mode::automatic;
    high.palette = 3;
    high.background = MatcherSettings::autoBackground;
    high.characterHeight = 8;
    high.horizontalDiffusion = 512;
    high.verticalDiffusion = 512;
    high.match = MatcherSettings::Match::off;
    high.search = MatcherSettings::Search::refine;
    high.lookaheadPositions = 4;
    high.refinePasses = 100;
    high.refineObjective = MatcherSettings::Objective::pixel;
    for (const MatcherSettings& settings : {MatcherSettings(), low, high})
        EXPECT_EQ(validationMessage(settings), "");
}

TEST(MatcherSettings, ValidateNamesTheFieldOutOfRange) {
    struct Case {
        // A plain function pointer: the lambdas below convert to it only because they capture
        // nothing.
        void (*spoil)(MatcherSettings&);
        const char* message;
    };
    // Each case puts one field a single step past one of its ends, such as 17 for a background
    // that stops at 16. The enum casts are well defined because an enum class without a stated
    // type is stored as an int.
    const Case cases[] = {
        {[](MatcherSettings& s) { s.mode = static_cast<MatcherSettings::Mode>(5); },
         "Matcher setting mode is 5, outside 0 to 4"},
        {[](MatcherSettings& s) { s.palette = -1; },
         "Matcher setting palette is -1, outside 0 to 3"},
        {[](MatcherSettings& s) { s.background = 17; },
         "Matcher setting background is 17, outside 0 to 16"},
        {[](MatcherSettings& s) { s.characterHeight = 9; },
         "Matcher setting characterHeight is 9, outside 0 to 8"},
        {[](MatcherSettings& s) { s.horizontalDiffusion = 513; },
         "Matcher setting horizontalDiffusion is 513, outside 0 to 512"},
        {[](MatcherSettings& s) { s.verticalDiffusion = -1; },
         "Matcher setting verticalDiffusion is -1, outside 0 to 512"},
        {[](MatcherSettings& s) { s.match = static_cast<MatcherSettings::Match>(3); },
         "Matcher setting match is 3, outside 0 to 2"},
        {[](MatcherSettings& s) { s.search = static_cast<MatcherSettings::Search>(-1); },
         "Matcher setting search is -1, outside 0 to 2"},
        {[](MatcherSettings& s) { s.lookaheadPositions = 5; },
         "Matcher setting lookaheadPositions is 5, outside 1 to 4"},
        {[](MatcherSettings& s) { s.refinePasses = 0; },
         "Matcher setting refinePasses is 0, outside 1 to 100"},
        {[](MatcherSettings& s) { s.refineObjective = static_cast<MatcherSettings::Objective>(3); },
         "Matcher setting refineObjective is 3, outside 0 to 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Fresh defaults for each case: validate stops at the first bad field, so a mode of 5 left
        // over from the first case would hide every later one.
        MatcherSettings settings;
        c.spoil(settings);
        EXPECT_EQ(validationMessage(settings), c.message);
    }
}

// Bad settings never reach the matcher: it keeps the ones it had.
TEST(MatcherSettings, TheMatcherRefusesBadSettingsAndKeepsItsOwn) {
    MatcherRig rig;
    MatcherSettings good;
    // Differs from the default mode, so the comparison at the end tells settings that were kept
    // from settings reset to their defaults.
    good.mode = MatcherSettings::Mode::graphics2bpp;
    rig.matcher->setSettings(good);
    MatcherSettings bad = good;
    bad.palette = 4;
    EXPECT_THROW(rig.matcher->setSettings(bad), Exception);
    EXPECT_EQ(rig.matcher->settings(), good);
}

// On and off decide at once; Auto leaves the decision to the first quantise and, once taken,
// keeps it when the other settings change.
TEST(MatcherSettings, MatchOnAndOffDecideAutoKeepsTheDecision) {
    // One flat colour, for which Auto has to decide to match: the first case below expects matchOn
    // to be true.
    Picture faraway = filledPicture(16, 2, Vector3<Byte>(30, 200, 90));
    struct Case {
        MatcherSettings::Match match;
        // What decided() gives after setSettings, before there is a picture to judge.
        bool decidedBefore;
        bool matchOn;
    };
    const Case cases[] = {
        {MatcherSettings::Match::automatic, false, true},
        {MatcherSettings::Match::on, true, true},
        {MatcherSettings::Match::off, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.match));
        // The decision lives in the matcher, so each case needs a new one.
        MatcherRig rig;
        MatcherSettings settings;
        settings.match = c.match;
        rig.matcher->setSettings(settings);
        EXPECT_EQ(rig.matcher->decided(), c.decidedBefore);
        rig.matcher->setInput(faraway);
        rig.matcher->initialise();
        EXPECT_TRUE(rig.matcher->decided());
        EXPECT_EQ(rig.matcher->matchOn(), c.matchOn);
        // No step has run yet, so a match that was turned on is still active here.
        EXPECT_EQ(rig.matcher->isActive(), c.matchOn);

        // Going back to Auto must not reopen the decision. The off case shows it best: matchOn has
        // to stay false, although Auto on a new matcher chose true for this same picture.
        settings.match = MatcherSettings::Match::automatic;
        settings.palette = 1;
        rig.matcher->setSettings(settings);
        EXPECT_EQ(rig.matcher->matchOn(), c.matchOn);
    }
}

} // namespace
