// TelevisionSettings: the card generation and the simulated television the user chooses: the
// decoder's controls, the primaries correction and the four automatic adjustments. A plain
// value like MatcherSettings; the table, the decoder and the statistics hold the live state,
// applyTelevisionSettings sets them from a value and televisionSettingsOf reads one back.
#pragma once

class ColourStatistics;
class CompositeTable;
class NTSCDecoder;

struct TelevisionSettings {
    bool newCGA = false; // the later card's composite output
    bool fixPrimaries = false;
    double hue = 0;        // degrees, -180 to 180
    double saturation = 1; // 0 to 4
    double contrast = 1;   // 0 to 4
    double brightness = 0; // -2 to 2
    bool autoBrightness = false;
    bool autoSaturation = false;
    bool autoContrastClip = false; // contrast: the largest at which no colour clips
    bool autoContrastMono = false; // contrast: black to white spans the full range

    // Throws an Exception naming the first field out of its range (not a number counts as out),
    // or both contrast adjustments, which exclude each other.
    void validate() const;

    bool operator==(const TelevisionSettings&) const = default;
};

// Sets the card flag, the decoder's controls and the adjustments' flags. The table is not
// rebuilt and the burst not recalculated: setUpTelevision does both before a conversion.
void applyTelevisionSettings(const TelevisionSettings& settings, CompositeTable& table,
                             NTSCDecoder& decoder, ColourStatistics& statistics);

// The settings the objects hold now (the adjustments may have moved the decoder's controls).
TelevisionSettings televisionSettingsOf(const CompositeTable& table, const NTSCDecoder& decoder,
                                        const ColourStatistics& statistics);
