/*
 * Drives CGAMatcher through MatcherRig, which pairs the matcher with settings and an observer, and
 * checks the steps before any search: drawing candidates, loading the character ROM and converting
 * a picture to the 16 RGBI colours. Tests change rig.settings first, since the matcher sees a
 * change only through setSettings or the next start. Colour results are read from the colour
 * plane, where picture column x sits at column x + 7 between two seven-column borders. The
 * decision whether to match is made once per matcher, so tests that depend on it begin with a
 * fresh rig.
 */
#include "model/matcher_test_helpers.h"
#include "support/exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Returns just the samples that belong to one candidate, so that a comparison also checks their
// number. The buffer holds 16 bytes, enough for the widest option used here, 80, which draws 16
// samples; options 81 and below 80 draw 8 and 4.
std::vector<int> rendered(CGAMatcher& matcher, int option, int candidate, int line) {
    Byte out[16] = {};
    matcher.renderCandidate(option, out, candidate, line);
    return std::vector<int>(out, out + CGAMatcher::samplesFor(option));
}

struct RenderCase {
    int option;
    int candidate;
    std::vector<int> samples;
};

// Options below 64 keep the background in the low four bits and the palette number above them; a
// candidate is then two 2-bit values, high one first, each two samples wide, with value 0 showing
// the background. Thus 0x1F with 0b0011 gives values 0 and 3: 15, 15, then 14, 14. From 64 on, the
// low bits are the foreground and the four candidate bits are one sample each over colour 0.
TEST(CGAMatcherRender, GraphicsCandidates) {
    MatcherRig rig;
    const RenderCase cases[] = {
        {0x2A, 0b1101, {7, 7, 3, 3}}, // palette 3/5/7, background 10: values 3 and 1
        {0x2A, 0b0000, {10, 10, 10, 10}},
        {0x00, 0b0110, {2, 2, 4, 4}},     // palette 2/4/6, background 0
        {0x1F, 0b0011, {15, 15, 14, 14}}, // palette 10/12/14, background 15
        {0x35, 0b1110, {15, 15, 13, 13}}, // palette 11/13/15, background 5
        {64 + 12, 0b1010, {12, 0, 12, 0}},
        {64 + 0, 0b1111, {0, 0, 0, 0}},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " candidate " << c.candidate);
        EXPECT_EQ(rendered(*rig.matcher, c.option, c.candidate, 0), c.samples);
    }
}

// The stand-in ROM carries the classic font: character 1, the smiley, has
// lines 0x7E and 0x81 at the top.
TEST(CGAMatcherRender, TextCandidatesComeFromTheRom) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    rig.settings.characterHeight = 2;
    m.setSettings(rig.settings);
    int word = 0x1E01; // smiley, yellow (14) on blue (1)
    EXPECT_EQ(rendered(m, 80, word, 0),
              (std::vector<int>{1, 1, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 1, 1}));
    EXPECT_EQ(rendered(m, 80, word, 1),
              (std::vector<int>{14, 14, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 14, 14}));
    EXPECT_EQ(rendered(m, 81, word, 1), (std::vector<int>{14, 1, 1, 1, 1, 1, 1, 14}));
    // "1 doubled": both scanlines of the row show glyph line 0.
    rig.settings.characterHeight = MatcherSettings::doubledHeight;
    m.setSettings(rig.settings);
    EXPECT_EQ(rendered(m, 81, word, 1), rendered(m, 81, word, 0));
    EXPECT_EQ(rendered(m, 81, word, 1), (std::vector<int>{1, 14, 14, 14, 14, 14, 14, 1}));
}

TEST(CGAMatcherRom, ShortRomIsRefusedNamingTheFile) {
    MatcherRig rig;
    // A name of this process's own: test runs of other builds may share the folder.
    std::string path = testing::TempDir() + "short_rom_" + std::to_string(getpid()) + ".u33";
    {
        // The inner block closes the stream, so all the bytes are on disk before loadRom reads
        // them.
        std::ofstream out(path, std::ios::binary);
        // One byte short of 8192, so a check that is off by one would show.
        out << std::string(8191, '\0');
    }
    // Naming the file stays outside the try block: the refusal is expected from loadRom, not from
    // setRomFile.
    rig.matcher->setRomFile(FileSystemObject(String(path)));
    try {
        rig.matcher->loadRom();
        FAIL() << "a ROM of 8191 bytes was accepted";
    } catch (const Exception& e) {
        std::string message = e.message().toStdString();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("8191"), std::string::npos) << message;
    }
    EXPECT_FALSE(rig.matcher->romLoaded());
}

TEST(CGAMatcherRom, OnlyTextModesReadTheRom) {
    MatcherRig rig;
    CGAMatcher& m = *rig.matcher;
    // With a path that does not exist, any attempt to read the ROM throws, so a start that
    // succeeds shows that the mode did without it.
    m.setRomFile(FileSystemObject(String(testing::TempDir() + "no_such_rom.u33")));
    Picture picture = filledPicture(32, 4, Vector3<Byte>(200, 30, 90));
    for (Mode mode : {Mode::graphics1bpp, Mode::graphics2bpp}) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        rig.settings.mode = mode;
        EXPECT_NO_THROW(rig.start(picture));
        EXPECT_TRUE(m.isActive());
        // The same rig goes on to the next mode, so the match just begun is finished first.
        rig.finish();
    }
    // Automatic mode counts as a text mode here: it throws without a ROM just as text40 and text80
    // do.
    for (Mode mode : {Mode::text40, Mode::text80, Mode::automatic}) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        rig.settings.mode = mode;
        EXPECT_THROW(rig.start(picture), Exception);
    }
    // The matcher whose starts have just thrown must still work once it is given a good ROM; a
    // failed start may not leave it unusable.
    m.setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
    rig.settings.mode = Mode::text40;
    EXPECT_NO_THROW(rig.start(picture));
    EXPECT_TRUE(m.romLoaded());
}

struct QuantiseCase {
    Vector3<Byte> pixel;
    int colour;
};

// The search runs from colour 0 upwards and stops at the first distance below 1764, so the order
// of the colours can matter. For 128 grey, colour 7 is at 3 x 42 squared = 5292 and colour 8 at 3
// x 43 squared = 5547; neither stops the search and 7 wins by comparison.
TEST(CGAMatcherQuantise, NearestColours) {
    const QuantiseCase cases[] = {
        {{128, 128, 128}, 7}, // none within 1764: the nearest of all
        {{10, 10, 160}, 1},   // stops at colour 1 (300)
        {{170, 85, 0}, 6},    {{85, 85, 85}, 8},    {{255, 255, 255}, 15},
        {{15, 15, 15}, 0},    {{250, 90, 250}, 13}, {{0, 0, 0}, 0},
    };
    for (const QuantiseCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.pixel.x) << "," << int(c.pixel.y) << "," << int(c.pixel.z));
        MatcherRig rig;
        rig.start(filledPicture(3, 1, c.pixel), false);
        // Column 8 is the middle of the three pixels, clear of both borders.
        EXPECT_EQ(rig.matcher->colourPlane().pixel(8, 0), c.colour);
    }
}

// A pixel at squared distance 675 or more from its colour switches matching
// on, once in the object's life.
TEST(CGAMatcherQuantise, MatchDecision) {
    for (auto [pixel, expected] : {std::pair{Vector3<Byte>(15, 15, 15), true},
                                   std::pair{Vector3<Byte>(14, 15, 15), false}}) {
        SCOPED_TRACE(testing::Message() << "red " << int(pixel.x));
        MatcherRig rig;
        Picture picture = filledPicture(16, 2, Vector3<Byte>(0, 170, 0));
        // The rest of the picture is exactly colour 2, at distance 0, so this one pixel decides.
        // 15, 15, 15 lies 3 x 225 = 675 from black and switches matching on; 14, 15, 15 lies 196 +
        // 225 + 225 = 646 away and does not.
        picture.pixel(5, 1) = pixel;
        rig.matcher->setInput(picture);
        rig.matcher->initialise();
        EXPECT_TRUE(rig.matcher->decided());
        EXPECT_EQ(rig.matcher->matchOn(), expected);
        EXPECT_EQ(rig.matcher->isActive(), expected);
    }
    MatcherRig rig;
    rig.matcher->setInput(filledPicture(16, 2, Vector3<Byte>(0, 0, 0)));
    rig.matcher->initialise();
    EXPECT_FALSE(rig.matcher->matchOn());
    // This grey is 5292 from its nearest colour, far over the limit, and would switch matching on
    // in a new matcher. Here the black picture has already settled the question.
    rig.matcher->setInput(filledPicture(16, 2, Vector3<Byte>(128, 128, 128)));
    rig.matcher->initialise();
    EXPECT_FALSE(rig.matcher->matchOn()) << "the decision is taken only once";
}

TEST(CGAMatcherQuantise, RgbiSamplesQuantiseExactlyWithoutMatching) {
    const int rgbi[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                             {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                             {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                             {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (const char* name : {"imlogo_rgbi16_320x200.png", "safelanding_rgbi16_320x200.png"}) {
        SCOPED_TRACE(name);
        MatcherRig rig;
        Picture picture = loadSample(name);
        rig.matcher->setInput(picture);
        rig.matcher->initialise();
        EXPECT_FALSE(rig.matcher->matchOn());
        EXPECT_FALSE(rig.matcher->isActive());
        // Mismatches are counted and checked once per picture, so a broken conversion gives one
        // failure instead of one per pixel.
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const int* c = rgbi[rig.matcher->colourPlane().pixel(x + 7, y)];
                Vector3<Byte> p = picture.pixel(x, y);
                wrong += p.x != c[0] || p.y != c[1] || p.z != c[2];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    MatcherRig rig;
    rig.matcher->setInput(loadSample("chelsea_320x200.png"));
    rig.matcher->initialise();
    EXPECT_TRUE(rig.matcher->matchOn());
    EXPECT_TRUE(rig.matcher->isActive());
}

// Only the low four bits of the background reach the border, so 16 gives 0, and graphics1bpp uses
// 0 whatever the background is. White pixels make column 7, the first of the picture, differ from
// the border in every case.
TEST(CGAMatcherQuantise, BordersFollowTheMode) {
    struct Case {
        Mode mode;
        int background;
        int border;
    };
    const Case cases[] = {{Mode::graphics1bpp, 9, 0},
                          {Mode::graphics2bpp, 9, 9},
                          {Mode::text40, 16, 0},
                          {Mode::text80, 3, 3},
                          {Mode::automatic, 12, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(c.mode) << " background " << c.background);
        MatcherRig rig;
        rig.settings.mode = c.mode;
        rig.settings.background = c.background;
        Picture picture = filledPicture(32, 2, Vector3<Byte>(255, 255, 255));
        rig.start(picture, false);
        const Bitmap<Byte>& plane = rig.matcher->colourPlane();
        for (int y = 0; y < 2; ++y) {
            for (int k = 0; k < 7; ++k) {
                EXPECT_EQ(plane.pixel(k, y), c.border);
                EXPECT_EQ(plane.pixel(32 + 7 + k, y), c.border);
            }
            EXPECT_EQ(plane.pixel(7, y), 15);
        }
        // A match starts from the border colour everywhere.
        rig.start(picture, true);
        int other = 0;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 46; ++x)
                other += plane.pixel(x, y) != c.border;
        EXPECT_EQ(other, 0);
    }
}

TEST(CGAMatcherQuantise, PatternSetHoldsEveryWindowOnceWithItsShownPhase) {
    MatcherRig rig;
    // The fixed seed gives the same picture on each run, so a failure can be repeated.
    std::mt19937 random(7);
    Picture picture = randomPicture(random, 40, 3);
    rig.start(picture, false);
    const PatternSet& patterns = rig.observer.patterns;
    // A window is eight neighbouring colours of one row packed into 32 bits, oldest in the lowest
    // four. Rows of 40 + 14 columns end windows at columns 7 to 53, 47 per row, recorded with
    // phase (k + 2) & 3: the window ending at column 7 has phase 1. Windows do not run on from one
    // row into the next.
    auto expected = windowsOf(rig.matcher->colourPlane(), 7, 40 + 14, 3);
    EXPECT_EQ(contentsOf(patterns), expected);
    EXPECT_EQ(patterns.count(), static_cast<int>(expected.size()));
}

} // namespace
