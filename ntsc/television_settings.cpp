/*
 * Checks a settings value and moves it between its plain form and the three live objects. Applying
 * does not validate, so a caller with unchecked input has to call validate first. Applying and
 * reading back mirror each other field by field, and a new field needs a line in both.
 */
#include "ntsc/television_settings.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ntsc/colour_statistics.h"
#include "support/exception.h"

namespace {

void checkRange(const char* field, double value, double lowest, double highest) {
    // Both ends are allowed: hue 180 passes and 180.5 throws. The test is negated because every
    // comparison with NaN is false, so asking for value < lowest or value > highest would let NaN
    // through.
    if (!(value >= lowest && value <= highest)) { // also not a number
        throw Exception(String("Television setting ") + field + " is " + format("%g", value) +
                        ", outside " + format("%g", lowest) + " to " + format("%g", highest));
    }
}

} // namespace

void TelevisionSettings::validate() const {
    checkRange("hue", hue, -180, 180);
    checkRange("saturation", saturation, 0, 4);
    checkRange("contrast", contrast, 0, 4);
    checkRange("brightness", brightness, -2, 2);
    // Either flag alone passes, as does neither. This comes after the ranges, so a bad number is
    // reported before the conflict.
    if (autoContrastClip && autoContrastMono) {
        throw Exception(
            String("Television settings autoContrastClip and autoContrastMono exclude each other"));
    }
}

void applyTelevisionSettings(const TelevisionSettings& settings, CompositeTable& table,
                             NTSCDecoder& decoder, ColourStatistics& statistics) {
    table.newCGA = settings.newCGA;
    decoder.fixPrimaries = settings.fixPrimaries;
    decoder.hue = settings.hue;
    decoder.saturation = settings.saturation;
    decoder.contrast = settings.contrast;
    decoder.brightness = settings.brightness;
    statistics.autoBrightness = settings.autoBrightness;
    statistics.autoSaturation = settings.autoSaturation;
    statistics.autoContrastClip = settings.autoContrastClip;
    statistics.autoContrastMono = settings.autoContrastMono;
}

// Reads the controls from the decoder, not from the value last applied, so the result can differ
// from that value.
TelevisionSettings televisionSettingsOf(const CompositeTable& table, const NTSCDecoder& decoder,
                                        const ColourStatistics& statistics) {
    TelevisionSettings settings;
    settings.newCGA = table.newCGA;
    settings.fixPrimaries = decoder.fixPrimaries;
    settings.hue = decoder.hue;
    settings.saturation = decoder.saturation;
    settings.contrast = decoder.contrast;
    settings.brightness = decoder.brightness;
    settings.autoBrightness = statistics.autoBrightness;
    settings.autoSaturation = statistics.autoSaturation;
    settings.autoContrastClip = statistics.autoContrastClip;
    settings.autoContrastMono = statistics.autoContrastMono;
    return settings;
}
