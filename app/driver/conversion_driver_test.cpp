/*
 * Runs the conversion steps on real tables, decoders and matchers, using small generated pictures
 * and one sample file. Most tests build a fresh Conversion, set up the television, start the
 * matcher and, where the result matters, step it until it returns false. The ROM and the sample
 * picture come from paths supplied by the build, while the failure cases rely on names that do not
 * exist in the current directory.
 */
#include "app/driver/conversion_driver.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/composite_signal.h"
#include "support/exception.h"
#include "support/file_system_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for a front end: it lends the matcher a pattern set to fill and counts the updates, so
// a test can see that the observer was really connected.
class CountingObserver : public MatchObserver {
public:
    PatternSet& patternSet() override { return patterns; }
    void update() override { ++updates; }
    PatternSet patterns;
    int updates = 0;
};

// A picture far from every RGBI colour (so the Auto decision matches) with some detail.
Bitmap<Vector3<Byte>> testPicture(int width, int height) {
    Bitmap<Vector3<Byte>> picture(width, height);
    // The values fit a Byte up to 72 pixels wide (40 + 3 * 71 = 253) and 28 rows high (120 + 5 *
    // 27 = 255). A larger picture would wrap around and lose its smooth gradient.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.pixel(x, y) =
                Vector3<Byte>(static_cast<Byte>(40 + 3 * x), static_cast<Byte>(120 + 5 * y), 60);
    }
    return picture;
}

// The table and the decoder are declared before the matcher that is given their addresses, so they
// are destroyed after it.
struct Conversion {
    CompositeTable table;
    NTSCDecoder decoder;
    std::unique_ptr<CGAMatcher> matcher = std::make_unique<CGAMatcher>();
    CountingObserver observer;
};

TEST(ConversionDriver, SetUpTelevisionBuildsTheCardsTableAndTheBurst) {
    for (bool newCGA : {false, true}) {
        SCOPED_TRACE(newCGA);
        CompositeTable table;
        table.newCGA = newCGA;
        NTSCDecoder decoder;
        decoder.contrast = 2;
        setUpTelevision(table, decoder);
        CompositeTable expected;
        expected.newCGA = newCGA;
        expected.build();
        // The first check compares with a table built directly; the next uses a level that differs
        // between the two cards, so ignoring newCGA would fail.
        EXPECT_EQ(table.level(6, 6, 0), expected.level(6, 6, 0));
        EXPECT_EQ(table.level(15, 15, 3), newCGA ? 181 : 201);
        // The contrast of 2 set above must reach the derived value. 2 / 32 is exact in binary, so
        // plain equality is enough.
        EXPECT_EQ(decoder.contrast2, 2.0 / 32);
        // The sum of squares is zero only when both gains are zero, so this holds whatever the
        // phase of the burst.
        EXPECT_NE(decoder.chromaGainI * decoder.chromaGainI +
                      decoder.chromaGainQ * decoder.chromaGainQ,
                  0);
    }
}

TEST(ConversionDriver, StartConversionWiresTheMatcherAndMatches) {
    Conversion c;
    setUpTelevision(c.table, c.decoder);
    startConversion(*c.matcher, c.table, c.decoder, c.observer, testPicture(64, 3),
                    RomLoading::whenModeNeedsIt);
    // The match runs only with the table and the decoder in place, and reports to the observer.
    EXPECT_TRUE(c.matcher->decided());
    EXPECT_TRUE(c.matcher->matchOn());
    int steps = 0;
    // Plays the part of the front end's loop, running the match to completion.
    while (c.matcher->step())
        ++steps;
    EXPECT_EQ(c.observer.updates, 3); // one settled scanline per step in 1bpp
    EXPECT_GT(c.observer.patterns.count(), 0);
}

TEST(ConversionDriver, RomLoading) {
    {
        SCOPED_TRACE("always, in a graphics mode");
        Conversion c;
        setUpTelevision(c.table, c.decoder);
        c.matcher->setRomFile(FileSystemObject(String("absent.u33")));
        // The missing file has to be reported even though the graphics mode would not use it.
        EXPECT_THROW(startConversion(*c.matcher, c.table, c.decoder, c.observer, testPicture(16, 2),
                                     RomLoading::always),
                     Exception);
    }
    {
        SCOPED_TRACE("only when needed, in a graphics mode");
        Conversion c;
        setUpTelevision(c.table, c.decoder);
        c.matcher->setRomFile(FileSystemObject(String("absent.u33")));
        // The same missing file causes no exception here, which shows that no load was attempted.
        startConversion(*c.matcher, c.table, c.decoder, c.observer, testPicture(16, 2),
                        RomLoading::whenModeNeedsIt);
        EXPECT_FALSE(c.matcher->romLoaded());
    }
    {
        SCOPED_TRACE("only when needed, in a text mode");
        Conversion c;
        setUpTelevision(c.table, c.decoder);
        MatcherSettings settings;
        settings.mode = MatcherSettings::Mode::text40;
        // Matching is off because only the loading of the ROM is of interest.
        settings.match = MatcherSettings::Match::off;
        c.matcher->setSettings(settings);
        c.matcher->setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
        startConversion(*c.matcher, c.table, c.decoder, c.observer, testPicture(16, 2),
                        RomLoading::whenModeNeedsIt);
        EXPECT_TRUE(c.matcher->romLoaded());
    }
}

TEST(ConversionDriver, LoadPictureReportsTheFile) {
    try {
        loadPicture(String("no-such-picture.png"));
        // FAIL records the failure and returns rather than throwing an Exception, so the handler
        // below cannot hide it.
        FAIL() << "loaded a picture that does not exist";
    } catch (const Exception& error) {
        EXPECT_NE(error.message().toStdString().find("no-such-picture.png"), std::string::npos)
            << error.message().toStdString();
    }
    Bitmap<Vector3<Byte>> picture = loadPicture(String(TORVANE_SAMPLES "/chelsea_320x200.png"));
    // Normalising doubles the 320 samples of a row and leaves the 200 rows alone.
    EXPECT_EQ(picture.width(), 640);
    EXPECT_EQ(picture.height(), 200);
}

TEST(ConversionDriver, FinalUpdateAppliesTheAdjustmentsOnce) {
    Conversion c;
    setUpTelevision(c.table, c.decoder);
    ColourStatistics statistics;
    // The statistics share the table and the decoder with the matcher and the signal, so an
    // adjustment shows up in c.decoder.
    statistics.table = &c.table;
    statistics.decoder = &c.decoder;
    statistics.autoBrightness = true;
    startConversion(*c.matcher, c.table, c.decoder, c.observer, testPicture(64, 2),
                    RomLoading::whenModeNeedsIt);
    while (c.matcher->step()) {
    }
    CompositeSignal signal;
    signal.table = &c.table;
    signal.decoder = &c.decoder;
    // The colour plane is taken after the loop so that the signal is made from the finished match.
    signal.setColourPlane(c.matcher->colourPlane());
    finalUpdate(signal, statistics);
    // A sum of 256 puts the two levels evenly around 128, which is the effect expected of the
    // automatic brightness.
    EXPECT_NEAR(statistics.whiteLevel + statistics.blackLevel, 256, 1e-9);
    EXPECT_NE(c.decoder.brightness, 0);
}

} // namespace
