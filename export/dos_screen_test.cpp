#include "export/dos_screen.h"

#include "export/dos_refusal.h"
#include "model/cga_matcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Stands a finished match up without running one, through the matcher's private state.
struct CGAMatcherTestAccess {
    static std::unique_ptr<CGAMatcher> matched(int mode, int characterHeight, int width, int height,
                                               int background, int palette) {
        auto m = std::make_unique<CGAMatcher>();
        MatcherSettings settings;
        settings.mode = static_cast<MatcherSettings::Mode>(mode);
        settings.characterHeight = characterHeight;
        settings.background = background;
        settings.palette = palette;
        settings.match = MatcherSettings::Match::on;
        m->setSettings(settings);
        m->width = width;
        m->height = height;
        m->linesPerRow = mode == 2 || mode == 3 ? 1 : characterHeight == 0 ? 2 : characterHeight;
        int step = mode == 1 ? 8 : 16;
        m->vram_.allocate((width / step) * (height / m->linesPerRow));
        for (int i = 0; i < m->vram_.count(); ++i)
            m->vram_[i] = static_cast<unsigned short>(0x1234 + 7 * i);
        m->rowOptions_.allocate(height);
        if (mode == 0 || mode == 1)
            m->firstOption = 80 + mode;
        else if (mode == 4)
            m->firstOption = 0;
        else if (background == 16)
            m->firstOption = mode == 2 ? 64 : 0;
        else
            m->firstOption = mode == 2 ? 64 + (background & 15) : (background & 15) + 16 * palette;
        m->optionEnd = mode == 4          ? 81
                       : background == 16 ? (mode == 2 ? 80 : 64)
                                          : m->firstOption + 1;
        return m;
    }
    static void setMatchOn(CGAMatcher& m, bool on) { m.matchOn_ = on; }
    static Array<int>& rowOptions(CGAMatcher& m) { return m.rowOptions_; }
};

namespace {

// A matcher holding the results of a finished match, without running one: every video memory
// word distinct (so a misplaced word shows), the row options as given.
std::unique_ptr<CGAMatcher> matched(int mode, int characterHeight, int width = 640,
                                    int height = 200, int background = 15, int palette = 3) {
    return CGAMatcherTestAccess::matched(mode, characterHeight, width, height, background, palette);
}

std::string refusal(const CGAMatcher& m) {
    try {
        DosScreen::fromMatch(m);
    } catch (const DosRefusal& e) {
        return e.message().toStdString();
    }
    return "";
}

int wordAt(const DosScreen& screen, int address) {
    return screen.memory[address] | screen.memory[address + 1] << 8;
}

TEST(DosScreen, RefusesWhatTheCardCannotShowAndSaysWhatToChange) {
    struct Case {
        const char* what;
        int mode, characterHeight, width, height;
        bool matchOn;
        std::vector<std::string> phrases;
    } cases[] = {
        {"quantised only", 3, 1, 640, 200, false, {"no match ran", "--match on"}},
        {"40-column text, height 1",
         0,
         1,
         640,
         200,
         true,
         {"scanlines 0 to 199", "200 character rows", "128", "--char-height"}},
        {"80-column text, doubled", 1, 0, 640, 200, true, {"1 doubled", "--char-height"}},
        {"Auto mode, height 1",
         4,
         1,
         640,
         120,
         true,
         {"Auto mode", "scanlines 0 to 119", "--char-height"}},
        {"too wide", 2, 1, 800, 200, true, {"800 samples by 200", "640 by 200"}},
        {"too tall", 3, 1, 640, 240, true, {"640 samples by 240"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = matched(c.mode, c.characterHeight, c.width, c.height);
        CGAMatcherTestAccess::setMatchOn(*m, c.matchOn);
        std::string message = refusal(*m);
        ASSERT_FALSE(message.empty());
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(message.find(phrase), std::string::npos) << message;
    }
    // Text of height 2 and graphics at full size are shown.
    EXPECT_EQ(refusal(*matched(0, 2)), "");
    EXPECT_EQ(refusal(*matched(2, 1)), "");
}

TEST(DosScreen, GraphicsScanlinesAlternateBetweenTheTwoBanks) {
    // 2bpp, palette 2 ("3/5/7"), background 10: the colour select value is the option, 0x2A.
    auto m = matched(3, 1, 640, 200, 10, 2);
    DosScreen screen = DosScreen::fromMatch(*m);
    EXPECT_EQ(screen.modeControl, 0x0A);
    EXPECT_EQ(screen.colourSelect, 0x2A);
    EXPECT_TRUE(screen.singleSetting());
    EXPECT_TRUE(screen.biosCRTC());
    ASSERT_EQ(screen.memory.size(), 16384u);
    for (int y : {0, 1, 2, 77, 198, 199}) {
        for (int x : {0, 1, 39}) {
            SCOPED_TRACE(std::to_string(y) + ", " + std::to_string(x));
            // Word x of scanline y: its low byte is the left display byte.
            int address = (y % 2) * 0x2000 + (y / 2) * 80 + 2 * x;
            EXPECT_EQ(wordAt(screen, address), m->vram()[40 * y + x]);
        }
    }
    // The gap after each bank's 8000 bytes is unused.
    EXPECT_EQ(wordAt(screen, 8000), 0);

    auto mono = matched(2, 1, 640, 200, 9);
    DosScreen monoScreen = DosScreen::fromMatch(*mono);
    EXPECT_EQ(monoScreen.modeControl, 0x1A); // 640x200 with the colour burst on
    EXPECT_EQ(monoScreen.colourSelect, 9);   // the foreground
}

TEST(DosScreen, CharacterRowsFillA262LineFrame) {
    for (int lines = 2; lines <= 8; ++lines) {
        SCOPED_TRACE(lines);
        DosScreen screen = DosScreen::fromMatch(*matched(0, lines));
        const auto& r = screen.crtc;
        EXPECT_EQ(r[9], lines - 1);
        EXPECT_LE(r[4], 127);
        EXPECT_LE(r[5], 31);
        EXPECT_EQ(screen.scanlinesPerFrame(), 262);
        EXPECT_EQ(screen.displayedScanlines(), 200 / lines * lines);
        // The vertical sync after the picture, inside the frame, near the BIOS modes' line 224.
        EXPECT_GE(r[7], r[6]);
        EXPECT_LE(r[7], r[4]);
        EXPECT_LT(std::abs(r[7] * lines - 224), lines);
        EXPECT_EQ(screen.biosCRTC(), lines == 8);
    }
    // Height 8 is the BIOS's 40x25 text set-up; height 2 in 80 columns the 100-row one.
    DosScreen bios = DosScreen::fromMatch(*matched(0, 8));
    EXPECT_EQ(std::vector<int>(bios.crtc.begin(), bios.crtc.begin() + 10),
              (std::vector<int>{0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07}));
    DosScreen rows100 = DosScreen::fromMatch(*matched(1, 2));
    EXPECT_EQ(std::vector<int>(rows100.crtc.begin(), rows100.crtc.begin() + 10),
              (std::vector<int>{0x71, 0x50, 0x5A, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01}));
}

TEST(DosScreen, TextCellsFollowTheRowsAndTheBorderFillsTheRest) {
    // 80-column text of height 2 for a picture half the screen's width: 40 words per row.
    auto m = matched(1, 2, 320, 200, 6);
    DosScreen screen = DosScreen::fromMatch(*m);
    EXPECT_EQ(screen.modeControl, 0x09);
    EXPECT_EQ(screen.colourSelect, 6);
    ASSERT_EQ(screen.memory.size(), 100u * 80 * 2);
    for (int row : {0, 1, 99}) {
        SCOPED_TRACE(row);
        for (int x : {0, 39})
            EXPECT_EQ(wordAt(screen, 2 * (80 * row + x)), m->vram()[40 * row + x]);
        // Right of the picture: a blank cell in the border colour.
        EXPECT_EQ(wordAt(screen, 2 * (80 * row + 40)), 0x6600);
        EXPECT_EQ(wordAt(screen, 2 * (80 * row + 79)), 0x6600);
    }
}

TEST(DosScreen, PerScanlineChoicesBecomeChangesWhereTheyDiffer) {
    // 2bpp Auto background: the options of the first scanlines, the rest as the last.
    auto m = matched(3, 1, 640, 200, 16);
    int options[] = {0x13, 0x13, 0x2F, 0x2F, 0x2F, 0x05};
    for (int y = 0; y < 200; ++y)
        CGAMatcherTestAccess::rowOptions(*m)[y] = options[std::min(y, 5)];
    DosScreen screen = DosScreen::fromMatch(*m);
    EXPECT_EQ(screen.modeControl, 0x0A);
    EXPECT_EQ(screen.colourSelect, 0x13);
    EXPECT_EQ(screen.changes, (std::vector<ScanlineChange>{{2, 0x0A, 0x2F}, {5, 0x0A, 0x05}}));

    // 1bpp Auto foreground: the register holds the colour alone.
    auto mono = matched(2, 1, 640, 200, 16);
    for (int y = 0; y < 200; ++y)
        CGAMatcherTestAccess::rowOptions(*mono)[y] = 64 + (y < 100 ? 3 : 12);
    DosScreen monoScreen = DosScreen::fromMatch(*mono);
    EXPECT_EQ(monoScreen.colourSelect, 3);
    EXPECT_EQ(monoScreen.changes, (std::vector<ScanlineChange>{{100, 0x1A, 12}}));
}

TEST(DosScreen, AutoModeSwitchesModeAtRowGroupsAndKeepsGraphicsInBothBanks) {
    // Height 4: row groups start every 4 scanlines; group 0 text, 1 and 2 graphics, 3 on text.
    auto m = matched(4, 4, 640, 200, 2);
    int groups[] = {80, 0x35, 70, 80};
    for (int g = 0; g < 50; ++g)
        CGAMatcherTestAccess::rowOptions(*m)[4 * g] = groups[std::min(g, 3)];
    DosScreen screen = DosScreen::fromMatch(*m);
    EXPECT_EQ(screen.crtc[1], 40);
    EXPECT_EQ(screen.crtc[9], 3);
    EXPECT_EQ(screen.modeControl, 0x08);
    EXPECT_EQ(screen.colourSelect, 2); // text: the model's border
    EXPECT_EQ(screen.changes,
              (std::vector<ScanlineChange>{{4, 0x0A, 0x35}, {8, 0x1A, 6}, {12, 0x08, 2}}));
    ASSERT_EQ(screen.memory.size(), 16384u);
    for (int g : {0, 1, 2, 3}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(wordAt(screen, 80 * g + 2), m->vram()[40 * g + 1]);
        bool graphics = g == 1 || g == 2;
        EXPECT_EQ(wordAt(screen, 0x2000 + 80 * g + 2), graphics ? m->vram()[40 * g + 1] : 0);
    }
}

} // namespace
