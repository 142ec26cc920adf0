#include "model/matcher_test_helpers.h"
#include "support/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<Byte> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<Byte>((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
}

// The card's view of one video memory word, from the bytes alone: graphics
// bytes in screen order with the leftmost pixel high; text character then
// attribute.
std::vector<int> samplesOfWord(int option, Byte low, Byte high, const std::vector<Byte>& rom,
                               int glyphLine) {
    std::vector<int> samples;
    const int base[4] = {0, 8, 1, 9};
    if (option < 64) {
        for (Byte b : {low, high}) {
            for (int shift = 6; shift >= 0; shift -= 2) {
                int v = (b >> shift) & 3;
                int colour = v == 0 ? option & 15 : base[option >> 4] + 2 * v;
                samples.insert(samples.end(), 2, colour);
            }
        }
    } else if (option < 80) {
        for (Byte b : {low, high})
            for (int bit = 7; bit >= 0; --bit)
                samples.push_back((b >> bit) & 1 ? option & 15 : 0);
    } else {
        Byte glyph = rom[6144 + 8 * low + glyphLine];
        for (int bit = 7; bit >= 0; --bit)
            samples.insert(samples.end(), option == 80 ? 2 : 1,
                           (glyph >> bit) & 1 ? high & 15 : high >> 4);
    }
    return samples;
}

class DataFiles : public testing::Test {
protected:
    void SetUp() override {
        directory = testing::TempDir() + "torvane_data_files_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        rom = readFile(TORVANE_TEST_ROM);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    void save() {
        rig.matcher->saveVRAM(String(directory + "out.dat"));
        rig.matcher->saveRGBI(String(directory + "out.rgbi"));
        rig.matcher->savePalettes(String(directory + "out.palettes"));
        dat = readFile(directory + "out.dat");
        rgbi = readFile(directory + "out.rgbi");
    }
    bool palettesWritten() const { return std::filesystem::exists(directory + "out.palettes"); }
    std::vector<Byte> palettes() const { return readFile(directory + "out.palettes"); }

    // Checks that every word of the settled row groups shows on the card what
    // the RGBI file holds, the option of each row group given by optionOf.
    template <class OptionOf> void expectWordsShowTheRgbi(int rows, OptionOf optionOf) {
        const CGAMatcher& m = *rig.matcher;
        const int width = m.colourPlane().width() - 14; // without the borders
        int lines = m.linesPerRowGroup();
        for (int y = 0; y < rows; ++y) {
            int group = y / lines;
            int option = optionOf(group * lines);
            int step = CGAMatcher::positionStepFor(option);
            int words = width / (m.searchedOptionEnd() - 1 == 81 ? 8 : 16);
            int glyphLine = m.settings().characterHeight == 0 ? 0 : y % lines;
            for (int w = 0; w < width / step; ++w) {
                std::size_t at = 2 * (static_cast<std::size_t>(group) * words + w);
                std::vector<int> expected =
                    samplesOfWord(option, dat[at], dat[at + 1], rom, glyphLine);
                std::vector<int> shown(rgbi.begin() + y * width + w * step,
                                       rgbi.begin() + y * width + (w + 1) * step);
                ASSERT_EQ(shown, expected) << "scanline " << y << " word " << w;
            }
        }
    }

    MatcherRig rig;
    std::string directory;
    std::vector<Byte> rom;
    std::vector<Byte> dat;
    std::vector<Byte> rgbi;
};

TEST_F(DataFiles, WithoutMatchingOnlyTheQuantisedPicture) {
    Picture picture = loadSample("imlogo_rgbi16_320x200.png");
    rig.matcher->setInput(picture);
    rig.matcher->initialise();
    ASSERT_FALSE(rig.matcher->matchOn());
    save();
    EXPECT_TRUE(dat.empty());
    ASSERT_EQ(rgbi.size(), 640u * 200u);
    for (int y = 0; y < 200; y += 37)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(rgbi[y * 640 + x], rig.matcher->colourPlane().pixel(x + 7, y));
    EXPECT_FALSE(palettesWritten());
}

// What the card's registers hold to show an option, from the colours the option shows: the
// mode control register (display enabled, graphics, 640-sample graphics) and the colour select
// register (2bpp: background in bits 0 to 3, the intense colours in bit 4, cyan-magenta-grey
// in bit 5; 1bpp: the foreground; text: nothing).
struct Registers {
    int mode;
    int colourSelect;
};
Registers registersShowing(CGAMatcher& m, int option) {
    constexpr int enabled = 0x08, graphics = 0x02, highResolution = 0x10;
    Byte shown[16] = {};
    if (option >= 80)
        return {enabled, 0};
    if (option >= 64) {
        m.renderCandidate(option, shown, 0b1000, 0);
        return {enabled | graphics | highResolution, shown[0]};
    }
    m.renderCandidate(option, shown, 0b0100, 0); // pixel value 1, then the background
    int value1 = shown[0];
    int background = shown[2];
    bool intense = value1 >= 8;
    bool cyanSet = (value1 & 7) == 3;
    return {enabled | graphics, background | (intense ? 0x10 : 0) | (cyanSet ? 0x20 : 0)};
}

// One picture part matched in each way the card can show it. The video memory words must show
// on the card what the RGBI file holds, and the palettes file, when several options were
// searched, must hold for every scanline the registers of the option its row group settled on.
TEST_F(DataFiles, WordsAndRegistersShowTheRgbiInEveryMode) {
    const struct {
        const char* name;
        Mode mode;
        int background, characterHeight;
        const char* sample;
        int x, y, width, height; // the part of the doubled sample matched
        int steps;               // -1: to the end
        std::size_t words;
        int settledRows;
    } cases[] = {
        {"1bpp, foreground 11", Mode::graphics1bpp, 11, 1, "chelsea_320x200.png", 0, 0, 640, 200,
         -1, 8000, 200},
        {"1bpp, auto foreground", Mode::graphics1bpp, 16, 1, "reef_320x200.png", 0, 0, 640, 200, -1,
         8000, 200},
        {"2bpp, auto background", Mode::graphics2bpp, 16, 1, "coffee_320x200.png", 0, 80, 640, 12,
         -1, 40 * 12, 12},
        // Closed early: the settled row groups carry their words, the rest zero words and
        // the border colour.
        {"40-column text of two lines, three steps", Mode::text40, 3, 2, "tuxfarmer_320x200.png", 0,
         0, 640, 200, 3, 40 * 100, 6},
        {"80-column text", Mode::text80, 15, 1, "chelsea_320x200.png", 0, 100, 640, 4, -1, 80 * 4,
         4},
        {"auto mode", Mode::automatic, 15, 1, "safelanding_rgbi16_320x200.png", 0, 120, 128, 5, -1,
         8 * 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(directory + "out.palettes"); // an earlier case's
        rig.settings = MatcherSettings();
        rig.settings.mode = c.mode;
        rig.settings.background = c.background;
        rig.settings.characterHeight = c.characterHeight;
        CGAMatcher& m = *rig.matcher;
        rig.start(loadSample(c.sample).subBitmap(c.x, c.y, c.width, c.height));
        if (c.steps < 0)
            rig.finish();
        for (int i = 0; i < c.steps; ++i)
            m.step();
        save();
        EXPECT_EQ(dat.size(), 2 * c.words);
        EXPECT_EQ(rgbi.size(), static_cast<std::size_t>(c.width) * c.height);

        auto optionOf = [&](int y) {
            return m.searchesSeveralOptions() ? m.rowOptions()[y] : m.firstSearchedOption();
        };
        expectWordsShowTheRgbi(c.settledRows, optionOf);
        for (std::size_t i = 2 * c.words * c.settledRows / c.height; i < dat.size(); ++i)
            ASSERT_EQ(dat[i], 0) << "byte " << i << " of a row group never matched";
        for (std::size_t i = static_cast<std::size_t>(c.width) * c.settledRows; i < rgbi.size();
             ++i)
            ASSERT_EQ(rgbi[i], c.background & 15) << "sample " << i << " never matched";

        ASSERT_EQ(palettesWritten(), m.searchesSeveralOptions());
        if (!palettesWritten())
            continue;
        bool everyMode = c.mode == Mode::automatic;
        std::vector<Byte> p = palettes();
        ASSERT_EQ(p.size(), static_cast<std::size_t>(c.height) * (everyMode ? 2 : 1));
        for (int y = 0; y < c.height; ++y) {
            SCOPED_TRACE(testing::Message() << "scanline " << y << " option " << optionOf(y));
            Registers expected = registersShowing(m, optionOf(y));
            if (everyMode) {
                EXPECT_EQ(p[2 * y], expected.mode);
                EXPECT_EQ(p[2 * y + 1], expected.colourSelect);
            } else {
                EXPECT_EQ(p[y], expected.colourSelect);
            }
        }
    }
}

// The palettes file describes the last match: an "Auto" mode match keeps its
// mode bytes after the mode is changed with matching off (which only
// quantises), and a match of one mode has none after switching to "Auto".
TEST_F(DataFiles, PalettesFollowTheLastMatchNotTheModeSetting) {
    CGAMatcher& m = *rig.matcher;
    Picture sample = loadSample("coffee_320x200.png").subBitmap(0, 40, 64, 3);
    struct Case {
        int matchedMode;
        int background;
        int laterMode;
        std::size_t size;
    };
    const Case cases[] = {{4, 15, 2, 6}, {4, 15, 0, 6}, {2, 16, 4, 3}, {3, 16, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.matchedMode << " then " << c.laterMode);
        rig.settings.mode = static_cast<Mode>(c.matchedMode);
        rig.settings.background = c.background;
        rig.settings.characterHeight = 1;
        rig.start(sample);
        rig.finish();
        save();
        std::vector<Byte> matched = palettes();
        ASSERT_EQ(matched.size(), c.size);
        rig.settings.mode = static_cast<Mode>(c.laterMode);
        rig.settings.match = MatcherSettings::Match::off;
        m.setSettings(rig.settings);
        m.initialise();
        ASSERT_FALSE(m.isActive());
        save();
        EXPECT_EQ(palettes(), matched);
    }
}

TEST_F(DataFiles, UncreatableFileNamesItsPath) {
    rig.start(filledPicture(16, 1, Vector3<Byte>(9, 9, 9)), false);
    std::string path = directory + "missing/out.dat";
    try {
        rig.matcher->saveVRAM(String(path));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        std::string message = e.message().toStdString();
        EXPECT_EQ(message.rfind("Opening file " + path + " : ", 0), 0u) << message;
    }
}

} // namespace
