#include "ntsc/colour_statistics.h"
#include "ntsc/statistics_readout.h"

#include "model/composite_table.h"
#include "ntsc/composite_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Records what a statistics pass hands to the gamut view.
class RecordingSink : public GamutPointSink {
public:
    void resetPoints() override {
        ++resets;
        points.clear();
    }
    void addPoint(double red, double green, double blue) override {
        points.push_back({red, green, blue});
    }
    void pointsChanged() override { ++changes; }

    int resets = 0;
    int changes = 0;
    std::vector<NTSCColour> points;
};

std::uint32_t steady(int colour) {
    return 0x11111111u * static_cast<std::uint32_t>(colour);
}

class ColourStatisticsTest : public testing::Test {
protected:
    void SetUp() override {
        table.build();
        unsigned char burst[4];
        table.burst(burst);
        decoder.calculateBurst(burst);
        statistics.table = &table;
        statistics.decoder = &decoder;
        statistics.gamut = &sink;
    }

    // Every steady colour at every phase, and some mixed windows.
    void fillColourful() {
        for (int colour = 0; colour < 16; ++colour)
            for (int phase = 0; phase < 4; ++phase)
                statistics.patternSet.insert(steady(colour), phase);
        statistics.patternSet.insert(0x9c3e1a75u, 1);
        statistics.patternSet.insert(0x12345678u, 2);
    }

    // Steady colours that never fall below 0 at brightness 0: they clip only
    // above, when contrast is high enough (colour 9's blue first).
    void fillBright() {
        for (int colour : {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15})
            for (int phase = 0; phase < 4; ++phase)
                statistics.patternSet.insert(steady(colour), phase);
    }

    bool allFinite() const {
        return std::isfinite(decoder.hue) && std::isfinite(decoder.saturation) &&
               std::isfinite(decoder.contrast) && std::isfinite(decoder.brightness) &&
               std::isfinite(statistics.whiteLevel) && std::isfinite(statistics.blackLevel) &&
               std::isfinite(statistics.mostSaturated);
    }

    CompositeTable table;
    NTSCDecoder decoder;
    RecordingSink sink;
    ColourStatistics statistics;
};

TEST_F(ColourStatisticsTest, PatternsDecodeAsTheOutputShowsThem) {
    // The matcher records phase (k + 2) mod 4 for the window whose newest
    // colour is in column k; decoding it must give exactly the output pixel
    // of samples k - 7 to k - 1, changes of colour included.
    for (bool newCGA : {false, true}) {
        SCOPED_TRACE(newCGA);
        table.newCGA = newCGA;
        const int width = 48;
        Bitmap<Byte> colours(width, 1);
        for (int x = 0; x < width; ++x)
            colours.pixel(x, 0) = static_cast<Byte>((x * 5 + x / 4 + (x * x) / 7) & 15);
        CompositeSignal signal;
        signal.table = &table;
        signal.decoder = &decoder;
        signal.setColourPlane(colours);
        const Byte* s = signal.signalPlane.row(0);
        for (int k = 7; k < width; ++k) {
            SCOPED_TRACE(k);
            std::uint32_t key = 0;
            for (int i = 0; i < 8; ++i)
                key |= static_cast<std::uint32_t>(colours.pixel(k - 7 + i, 0)) << (4 * i);
            NTSCColour pattern = statistics.decodePattern(key, (k + 2) & 3);
            int j = k - 7;
            NTSCColour shown = decoder.decodeSamples(s + j, (j + 1) & 3);
            EXPECT_EQ(pattern.red, shown.red);
            EXPECT_EQ(pattern.green, shown.green);
            EXPECT_EQ(pattern.blue, shown.blue);
        }
    }
}

TEST_F(ColourStatisticsTest, LevelsAreTheLumaOfSteadyBlackAndWhite) {
    decoder.hue = 25;
    decoder.contrast = 1.4;
    decoder.brightness = 0.1;
    statistics.updateStatistics();
    EXPECT_DOUBLE_EQ(statistics.blackLevel,
                     ColourStatistics::luma(statistics.decodePattern(steady(0), 0)));
    EXPECT_DOUBLE_EQ(statistics.whiteLevel,
                     ColourStatistics::luma(statistics.decodePattern(steady(15), 0)));
    EXPECT_GT(statistics.whiteLevel, statistics.blackLevel + 100);
}

TEST_F(ColourStatisticsTest, PassCountsDistinctElementsAndFeedsTheGamut) {
    fillColourful();
    statistics.patternSet.insert(steady(15), 0); // already held: counted once
    statistics.updateStatistics();
    int elements = statistics.patternSet.count();
    EXPECT_EQ(elements, 66);
    EXPECT_EQ(sink.resets, 1);
    EXPECT_EQ(sink.changes, 1);
    ASSERT_EQ(static_cast<int>(sink.points.size()), elements);

    int clipped = 0;
    double most = 0;
    for (const NTSCColour& c : sink.points) {
        bool out = c.red < 0 || c.red >= 256 || c.green < 0 || c.green >= 256 || c.blue < 0 ||
                   c.blue >= 256;
        clipped += out;
        double y = ColourStatistics::luma(c);
        most = std::max(most, std::sqrt((c.red - y) * (c.red - y) + (c.green - y) * (c.green - y) +
                                        (c.blue - y) * (c.blue - y)));
    }
    EXPECT_EQ(statistics.clippedCount, clipped);
    EXPECT_EQ(statistics.mostSaturated, most);
    EXPECT_GT(most, 10);

    // Doubling contrast makes steady white clip at each of its four phases.
    decoder.contrast = 2;
    statistics.updateStatistics();
    EXPECT_GE(statistics.clippedCount, 4);
    EXPECT_TRUE(statistics.hasLastClipped);
}

TEST_F(ColourStatisticsTest, LastClippedSurvivesPassesWithoutClipping) {
    statistics.patternSet.insert(steady(15), 3);
    decoder.contrast = 2;
    statistics.updateStatistics();
    ASSERT_EQ(statistics.clippedCount, 1);
    EXPECT_EQ(statistics.lastClipped.key, steady(15));
    EXPECT_EQ(statistics.lastClipped.phase, 3);
    decoder.contrast = 0.5;
    statistics.updateStatistics();
    EXPECT_EQ(statistics.clippedCount, 0);
    EXPECT_TRUE(statistics.hasLastClipped);
    EXPECT_EQ(statistics.lastClipped.key, steady(15));
}

TEST_F(ColourStatisticsTest, FixBlackAndWhiteThenAutoBrightness) {
    for (bool fix : {false, true}) {
        SCOPED_TRACE(fix);
        decoder = NTSCDecoder();
        decoder.fixPrimaries = fix;
        decoder.contrast = 0.7;
        decoder.brightness = 0.3;
        statistics.autoBrightness = statistics.autoContrastMono = false;
        fillColourful();
        statistics.updateStatistics();
        statistics.setAutoContrastMono(true);
        statistics.setAutoBrightness(true);
        EXPECT_NEAR(statistics.whiteLevel - statistics.blackLevel, 256, 1e-6);
        if (!fix) {
            EXPECT_NEAR(statistics.whiteLevel + statistics.blackLevel, 256, 1e-6);
        }
    }
}

TEST_F(ColourStatisticsTest, SaturationAdjustmentScalesMostSaturated) {
    fillColourful();
    decoder.saturation = 2.5;
    statistics.updateStatistics();
    double range = statistics.whiteLevel - statistics.blackLevel;
    statistics.setAutoSaturation(true);
    EXPECT_TRUE(statistics.autoSaturation);
    EXPECT_NE(decoder.saturation, 2.5);
    EXPECT_NEAR(statistics.mostSaturated, range * std::sqrt(3.0) / 2, 1e-9 * range);
}

TEST_F(ColourStatisticsTest, AutoAdjustEndsWithEveryEnabledTargetMet) {
    // Saturation first and brightness last: the saturation target does not depend on the
    // contrast, and the brightness one must come after the contrast has been set, so after one
    // pass all three hold together.
    fillColourful();
    decoder.saturation = 2.5;
    decoder.contrast = 0.7;
    decoder.brightness = 0.3;
    statistics.autoSaturation = true;
    statistics.autoContrastMono = true;
    statistics.autoBrightness = true;
    statistics.updateStatistics();
    statistics.autoAdjust();
    EXPECT_NEAR(statistics.whiteLevel - statistics.blackLevel, 256, 1e-6);
    EXPECT_NEAR(statistics.whiteLevel + statistics.blackLevel, 256, 1e-6);
    // The steady levels carry a trace of chroma (the matrices are rounded to four decimals),
    // so changing the saturation moves the range a little: close, not exact.
    EXPECT_NEAR(statistics.mostSaturated, 256 * std::sqrt(3.0) / 2, 1e-3);
    EXPECT_NE(decoder.contrast, 0.7);
    EXPECT_NE(decoder.saturation, 2.5);
}

TEST_F(ColourStatisticsTest, AdjustmentsStayFinite) {
    // No colours: nothing saturated, the saturation stays.
    statistics.updateStatistics();
    ASSERT_EQ(statistics.mostSaturated, 0);
    statistics.setAutoSaturation(true);
    EXPECT_EQ(decoder.saturation, 1);
    EXPECT_TRUE(allFinite());

    // Contrast 0: white equals black, the contrast stays.
    fillColourful();
    decoder.contrast = 0;
    statistics.updateStatistics();
    ASSERT_EQ(statistics.whiteLevel, statistics.blackLevel);
    statistics.setAutoContrastMono(true);
    statistics.setAutoBrightness(true);
    EXPECT_EQ(decoder.contrast, 0);
    EXPECT_TRUE(allFinite());
    statistics.autoAdjust();
    EXPECT_TRUE(allFinite());

    // Saturation 0: only grey; the adjustment cannot bring colour back.
    decoder.contrast = 1;
    decoder.saturation = 0;
    statistics.autoContrastMono = false;
    statistics.setAutoSaturation(true);
    EXPECT_TRUE(allFinite());
}

TEST_F(ColourStatisticsTest, NoClippingOnAColourSetThatNeverClips) {
    // Nothing ever clips, so no colour is there to refine on: the bisection
    // runs to the top of its interval and the refinement does nothing.
    statistics.autoContrastClip = true;
    decoder.contrast = 0.3;
    statistics.autoContrastClipSearch();
    EXPECT_EQ(decoder.contrast, 2 - std::ldexp(1.0, -21));
    EXPECT_EQ(decoder.contrast, 1.9999995231628418);
    EXPECT_FALSE(statistics.hasLastClipped);
    EXPECT_EQ(sink.resets, 22);
}

TEST_F(ColourStatisticsTest, NoClippingIgnoresTheContrastBefore) {
    double found[2];
    const double starts[2] = {0.4, 3.5};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(starts[run]);
        decoder = NTSCDecoder();
        statistics.patternSet.clear();
        statistics.hasLastClipped = false;
        fillBright();
        decoder.contrast = starts[run];
        statistics.setAutoContrastClip(true);
        found[run] = decoder.contrast;
        EXPECT_EQ(statistics.clippedCount, 0);
        // Steady colour 9's blue (284.6 at contrast 1) now fits.
        EXPECT_LT(statistics.decodePattern(steady(9), 0).blue, 256);
        EXPECT_GT(found[run], 0.5);
        EXPECT_LT(found[run], 256 / 284.6);
    }
    EXPECT_EQ(found[0], found[1]);
}

TEST_F(ColourStatisticsTest, NoClippingKeepsTheLeastClippingContrastWhenNoneRemovesIt) {
    // Colours below black at brightness 0: no contrast brings them above 0,
    // so the search must not run down to a black picture.
    fillColourful();
    statistics.updateStatistics();
    int atOne = statistics.clippedCount;
    ASSERT_GT(atOne, 1);
    statistics.setAutoContrastClip(true);
    EXPECT_TRUE(statistics.clippingRemains);
    EXPECT_GT(decoder.contrast, 0.05);
    int least = statistics.clippedCount;
    EXPECT_GT(least, 0);
    EXPECT_LE(least, atOne);
    // No contrast on a fine grid clips fewer, and a little more clips more.
    double found = decoder.contrast;
    for (int i = 1; i <= 200; ++i) {
        decoder.contrast = 2.0 * i / 200;
        statistics.updateStatistics();
        EXPECT_GE(statistics.clippedCount, least) << decoder.contrast;
    }
    decoder.contrast = found + 1e-3;
    statistics.updateStatistics();
    EXPECT_GT(statistics.clippedCount, least);

    statistics.clippedCount = 3;
    EXPECT_EQ(statisticsReadout(statistics, decoder).clipped,
              "3 colours clipped (contrast alone cannot remove it)");
    // Unchecked, the note goes.
    statistics.setAutoContrastClip(false);
    EXPECT_FALSE(statistics.clippingRemains);
}

TEST_F(ColourStatisticsTest, NoClippingStillFindsAContrastThatRemovesClipping) {
    fillBright();
    statistics.setAutoContrastClip(true);
    EXPECT_FALSE(statistics.clippingRemains);
    EXPECT_EQ(statistics.clippedCount, 0);
}

TEST_F(ColourStatisticsTest, ContrastTogglesExcludeEachOther) {
    fillColourful();
    statistics.updateStatistics();
    statistics.setAutoContrastMono(true);
    EXPECT_TRUE(statistics.autoContrastMono);
    statistics.setAutoContrastClip(true);
    EXPECT_TRUE(statistics.autoContrastClip);
    EXPECT_FALSE(statistics.autoContrastMono);
    statistics.setAutoContrastMono(true);
    EXPECT_TRUE(statistics.autoContrastMono);
    EXPECT_FALSE(statistics.autoContrastClip);
    // Unchecking leaves the other one off.
    statistics.setAutoContrastMono(false);
    EXPECT_FALSE(statistics.autoContrastMono);
    EXPECT_FALSE(statistics.autoContrastClip);
}

TEST_F(ColourStatisticsTest, SlidersOnlyStoreWhileTheReadoutMovesThem) {
    fillColourful();
    statistics.autoBrightness = true;
    statistics.updating = true;
    EXPECT_FALSE(statistics.setHue(30));
    EXPECT_FALSE(statistics.setContrast(1.5));
    EXPECT_FALSE(statistics.setBrightness(0.25));
    EXPECT_FALSE(statistics.setSaturation(2));
    EXPECT_EQ(sink.resets, 0);
    EXPECT_EQ(decoder.hue, 30);
    EXPECT_EQ(decoder.contrast, 1.5);
    EXPECT_EQ(decoder.brightness, 0.25);
    EXPECT_EQ(decoder.saturation, 2);

    statistics.updating = false;
    // The contrast slider re-centres the brightness when that is automatic.
    EXPECT_TRUE(statistics.setContrast(1.2));
    EXPECT_EQ(decoder.contrast, 1.2);
    EXPECT_NEAR(statistics.whiteLevel + statistics.blackLevel, 256, 1e-6);
    // The brightness slider does not: it holds until the next adjustment.
    EXPECT_TRUE(statistics.setBrightness(0.5));
    EXPECT_EQ(decoder.brightness, 0.5);
    EXPECT_GT(statistics.whiteLevel + statistics.blackLevel, 256 + 200);
}

TEST(StatisticsReadout, FormatsWithSixDecimals) {
    ColourStatistics statistics;
    statistics.whiteLevel = 200;
    statistics.blackLevel = -1.5;
    statistics.mostSaturated = 1.0 / 3;
    statistics.clippedCount = 3;
    NTSCDecoder decoder;
    decoder.hue = -90;
    decoder.brightness = 0.125;
    decoder.saturation = 2;
    decoder.contrast = 1;
    StatisticsReadout readout = statisticsReadout(statistics, decoder);
    EXPECT_EQ(readout.whiteLevel, "White level: 200.000000");
    EXPECT_EQ(readout.blackLevel, "Black level: -1.500000");
    EXPECT_EQ(readout.mostSaturated, "Most saturated: 0.333333");
    EXPECT_EQ(readout.clipped, "3 colours clipped");
    EXPECT_EQ(readout.hue, "-90.000000");
    EXPECT_EQ(readout.brightness, "0.125000");
    EXPECT_EQ(readout.saturation, "2.000000");
    EXPECT_EQ(readout.contrast, "1.000000");

    const struct {
        int count;
        const char* text;
    } counts[] = {{0, "0 colours clipped"}, {1, "1 colour clipped"}, {2, "2 colours clipped"}};
    for (const auto& c : counts) {
        statistics.clippedCount = c.count;
        EXPECT_EQ(statisticsReadout(statistics, decoder).clipped, c.text);
    }
}

} // namespace
