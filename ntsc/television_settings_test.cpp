/*
 * Tests the settings value in two halves. The first feeds good and spoiled values to validate and
 * compares the exact message, which pins the wording as well as the limits. The second sends a
 * value through the table, the decoder and the statistics and compares what comes back using the
 * struct's defaulted equality, which takes in new fields by itself.
 */
#include "ntsc/television_settings.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ntsc/colour_statistics.h"
#include "support/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Turns throwing or not throwing into one string, so that a single comparison covers both
// outcomes. An exception of another type is not caught and fails the test.
std::string validationMessage(const TelevisionSettings& settings) {
    try {
        settings.validate();
    } catch (const Exception& error) {
        return error.message().toStdString();
    }
    return "";
}

TEST(TelevisionSettings, TheSlidersEndsAreValid) {
    TelevisionSettings low;
    low.hue = -180;
    low.saturation = 0;
    low.contrast = 0;
    low.brightness = -2;
    // The two contrast flags are split between low and high, because setting both in one value
    // would make validate throw.
    low.autoContrastClip = true;
    TelevisionSettings high;
    high.hue = 180;
    high.saturation = 4;
    high.contrast = 4;
    high.brightness = 2;
    high.autoContrastMono = true;
    for (const TelevisionSettings& settings : {TelevisionSettings(), low, high})
        EXPECT_EQ(validationMessage(settings), "");
}

TEST(TelevisionSettings, ValidateNamesTheBadField) {
    struct Case {
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*spoil)(TelevisionSettings&);
        const char* message;
    };
    const Case cases[] = {
        {[](TelevisionSettings& s) { s.hue = 180.5; },
         "Television setting hue is 180.5, outside -180 to 180"},
        {[](TelevisionSettings& s) { s.saturation = -0.25; },
         "Television setting saturation is -0.25, outside 0 to 4"},
        {[](TelevisionSettings& s) { s.contrast = NAN; },
         "Television setting contrast is nan, outside 0 to 4"},
        {[](TelevisionSettings& s) { s.brightness = INFINITY; },
         "Television setting brightness is inf, outside -2 to 2"},
        {[](TelevisionSettings& s) { s.autoContrastClip = s.autoContrastMono = true; },
         "Television settings autoContrastClip and autoContrastMono exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Starts from the defaults for each case, so the spoiled field is the only one that can be
        // reported.
        TelevisionSettings settings;
        c.spoil(settings);
        EXPECT_EQ(validationMessage(settings), c.message);
    }
}

// Every field reaches its object and comes back: a field left out either way shows here.
TEST(TelevisionSettings, ApplyThenReadBackGivesTheSameValue) {
    // Each value set here differs from its default, so a field that is not carried over would come
    // back changed. The numbers are only copied, so exact equality holds.
    TelevisionSettings settings;
    settings.newCGA = true;
    settings.fixPrimaries = true;
    settings.hue = 33;
    settings.saturation = 1.5;
    settings.contrast = 0.75;
    settings.brightness = -0.5;
    settings.autoBrightness = true;
    settings.autoSaturation = true;
    settings.autoContrastMono = true;
    CompositeTable table;
    NTSCDecoder decoder;
    ColourStatistics statistics;
    applyTelevisionSettings(settings, table, decoder, statistics);
    EXPECT_EQ(televisionSettingsOf(table, decoder, statistics), settings);
    EXPECT_EQ(decoder.hue, 33);
    EXPECT_TRUE(table.newCGA);
    EXPECT_TRUE(statistics.autoContrastMono);

    // Applied over the first value, this must also clear flags and reset numbers: hue goes from 33
    // back to 0. It covers autoContrastClip too, which could not be set together with
    // autoContrastMono above.
    TelevisionSettings other;
    other.autoContrastClip = true;
    applyTelevisionSettings(other, table, decoder, statistics);
    EXPECT_EQ(televisionSettingsOf(table, decoder, statistics), other);
}

} // namespace
