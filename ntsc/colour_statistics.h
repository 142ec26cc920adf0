#pragma once

#include "model/ntsc_decoder.h"
#include "model/pattern_set.h"
#include "ntsc/gamut_point_sink.h"
#include "support/string.h"

#include <cstdint>

class CompositeTable;

// How the decoded colours of the current CGA data sit in the displayable
// range, and the four automatic adjustments of the decoder that fit them to
// it. Works without any window: the main window holds one and shows its
// results; the batch front end runs it once at the end.
//
// Every adjustment is followed by a statistics pass. The adjustments leave a
// setting unchanged rather than make it infinite or undefined (no saturated
// colour, white equal to black).
class ColourStatistics {
private:
    void leastClippingContrast();
    // One element's colour into the counts, the most saturated and the gamut.
    void takeIn(const PatternSet::Element& element);

public:
    struct Clipped {
        std::uint32_t key = 0;
        int phase = 0;
    };

    // The decoded colour of one pattern set element: colours 0 (oldest) to
    // 7 are the key's nibbles from the low end; sample k sounds colour k + 1
    // after colour k at phase (phase + k) mod 4.
    NTSCColour decodePattern(std::uint32_t key, int phase) const;

    // Recomputes the burst, blackLevel, whiteLevel, clippedCount,
    // mostSaturated, lastClipped and the gamut's points.
    void updateStatistics();
    // Takes in the pattern set's elements added() from index first on, as updateStatistics
    // would on top of what it found before (nothing reset, the burst and levels kept): while
    // a match only adds elements. Returns the index to start from next time. lastClipped is
    // then the last clipped one taken in; a full pass names the last in the set's order.
    int updateStatisticsFrom(int first);
    // The enabled adjustments: saturation, no clipping, fix black and white,
    // brightness, in that order.
    void autoAdjust();
    // "No clipping": does nothing unless autoContrastClip is set. When no
    // contrast removes the clipping, it keeps the highest contrast at which
    // the least colours clip and sets clippingRemains.
    void autoContrastClipSearch();

    // The single adjustments, each followed by updateStatistics.
    void adjustBrightness();
    void adjustSaturation();
    void adjustContrastMono();

    // The reactions to the television settings. The slider ones store the
    // value and, unless updating, run their statistics and adjustments and
    // return true (the caller then shows the readout); while updating they
    // only store it and return false.
    bool setHue(double value);
    bool setSaturation(double value);
    bool setContrast(double value);
    bool setBrightness(double value);
    // The toggles; the caller shows the readout afterwards. The two contrast
    // toggles exclude each other: checking one clears the other's flag (the
    // caller unchecks its button).
    void setFixPrimaries(bool checked);
    void setAutoContrastMono(bool checked);
    void setAutoBrightness(bool checked);
    void setAutoSaturation(bool checked);
    void setAutoContrastClip(bool checked);
    // Statistics and the enabled adjustments, after the CGA data or the
    // table changed (after the signal has been brought up to date).
    void recompute();

    static double luma(const NTSCColour& c) {
        return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
    }

    CompositeTable* table = nullptr; // not owned
    NTSCDecoder* decoder = nullptr;  // not owned
    GamutPointSink* gamut = nullptr; // not owned; none without a window
    double blackLevel = 0;           // luma of steady colour 0
    double whiteLevel = 0;           // luma of steady colour 15
    PatternSet patternSet;           // filled by the matcher
    int clippedCount = 0;            // distinct elements with a component outside 0..255
    double mostSaturated = 0;        // largest distance from the grey axis
    Clipped lastClipped;             // valid once hasLastClipped
    bool hasLastClipped = false;
    bool autoBrightness = false;
    bool autoSaturation = false;
    bool autoContrastClip = false;
    bool autoContrastMono = false;
    bool updating = false; // the readout is moving the sliders
    // Set by "No clipping" when colours still clip at the contrast where the
    // least of them do: contrast alone cannot bring them into range.
    bool clippingRemains = false;
};
