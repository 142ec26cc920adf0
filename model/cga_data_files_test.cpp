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

TEST_F(DataFiles, OneBppWithAFixedForeground) {
    rig.settings.background = 11;
    rig.start(loadSample("chelsea_320x200.png"));
    rig.finish();
    save();
    EXPECT_EQ(dat.size(), 16000u);
    EXPECT_EQ(rgbi.size(), 128000u);
    EXPECT_FALSE(palettesWritten());
    expectWordsShowTheRgbi(200, [](int) { return 64 + 11; });
}

TEST_F(DataFiles, OneBppWithAutoBackgroundRecordsEachForeground) {
    rig.settings.background = 16;
    rig.start(loadSample("reef_320x200.png"));
    rig.finish();
    save();
    EXPECT_EQ(dat.size(), 16000u);
    std::vector<Byte> p = palettes();
    ASSERT_EQ(p.size(), 200u);
    for (int y = 0; y < 200; ++y) {
        EXPECT_LT(p[y], 16);
        EXPECT_EQ(p[y], rig.matcher->rowOptions()[y] & 15);
    }
    expectWordsShowTheRgbi(200, [&](int y) { return 64 + p[y]; });
}

TEST_F(DataFiles, TwoBppWithAutoBackgroundRecordsTheColourSelectValue) {
    rig.settings.mode = Mode::graphics2bpp;
    rig.settings.background = 16;
    Picture sample = loadSample("coffee_320x200.png");
    rig.start(sample.subBitmap(0, 80, 640, 12));
    rig.finish();
    save();
    EXPECT_EQ(dat.size(), 40u * 12u * 2u);
    std::vector<Byte> p = palettes();
    ASSERT_EQ(p.size(), 12u);
    for (int y = 0; y < 12; ++y) {
        EXPECT_LT(p[y], 64);
        EXPECT_EQ(p[y], rig.matcher->rowOptions()[y]);
    }
    expectWordsShowTheRgbi(12, [&](int y) { return p[y]; });
}

// Closed early: the settled row groups carry their words, the rest zero
// words and the border colour.
TEST_F(DataFiles, FortyColumnTextOfTwoLinesClosedEarly) {
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::text40;
    rig.settings.characterHeight = 2;
    rig.settings.background = 3;
    rig.start(loadSample("tuxfarmer_320x200.png"));
    for (int i = 0; i < 3; ++i)
        m.step();
    save();
    ASSERT_EQ(dat.size(), 40u * 100u * 2u);
    EXPECT_EQ(rgbi.size(), 128000u);
    EXPECT_FALSE(palettesWritten());
    expectWordsShowTheRgbi(6, [](int) { return 80; });
    int nonZero = 0;
    for (std::size_t i = 2 * 40 * 3; i < dat.size(); ++i)
        nonZero += dat[i] != 0;
    EXPECT_EQ(nonZero, 0);
    int notBorder = 0;
    for (std::size_t i = 640 * 6; i < rgbi.size(); ++i)
        notBorder += rgbi[i] != 3;
    EXPECT_EQ(notBorder, 0);
}

TEST_F(DataFiles, EightyColumnTextHasAWordPerEightSamples) {
    rig.settings.mode = Mode::text80;
    rig.settings.characterHeight = 1;
    Picture sample = loadSample("chelsea_320x200.png");
    rig.start(sample.subBitmap(0, 100, 640, 4));
    rig.finish();
    save();
    EXPECT_EQ(dat.size(), 80u * 4u * 2u);
    expectWordsShowTheRgbi(4, [](int) { return 81; });
}

TEST_F(DataFiles, AutoModeWritesModeAndPaletteBytes) {
    CGAMatcher& m = *rig.matcher;
    rig.settings.mode = Mode::automatic;
    rig.settings.characterHeight = 1;
    Picture sample = loadSample("safelanding_rgbi16_320x200.png");
    rig.start(sample.subBitmap(0, 120, 128, 5));
    rig.finish();
    save();
    EXPECT_EQ(dat.size(), 8u * 5u * 2u);
    std::vector<Byte> p = palettes();
    ASSERT_EQ(p.size(), 10u);
    for (int y = 0; y < 5; ++y) {
        int option = m.rowOptions()[y];
        SCOPED_TRACE(testing::Message() << "scanline " << y << " option " << option);
        EXPECT_EQ(p[2 * y], option == 80 ? 8 : option < 64 ? 10 : 26);
        EXPECT_EQ(p[2 * y + 1], option == 80 ? 0 : option >= 64 ? option & 15 : option);
    }
    expectWordsShowTheRgbi(5, [&](int y) { return m.rowOptions()[y]; });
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
