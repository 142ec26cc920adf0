/*
 * Turns the measured statistics and the decoder's current controls into text, only reading both
 * objects, so the strings are a snapshot and must be built again after either changes.
 */
#include "ntsc/statistics_readout.h"

#include "model/ntsc_decoder.h"
#include "ntsc/colour_statistics.h"

StatisticsReadout statisticsReadout(const ColourStatistics& statistics,
                                    const NTSCDecoder& decoder) {
    StatisticsReadout readout;
    readout.whiteLevel = format("White level: %f", statistics.whiteLevel);
    readout.blackLevel = format("Black level: %f", statistics.blackLevel);
    readout.mostSaturated = format("Most saturated: %f", statistics.mostSaturated);
    // Only a count of exactly 1 takes the singular; 0 reads "0 colours clipped".
    readout.clipped =
        format(statistics.clippedCount == 1 ? "%i colour clipped" : "%i colours clipped",
               statistics.clippedCount);
    // Extends the count's own line, so the readout keeps its fixed number of strings.
    if (statistics.clippingRemains)
        readout.clipped = readout.clipped + String(" (contrast alone cannot remove it)");
    readout.hue = format("%f", decoder.hue);
    readout.brightness = format("%f", decoder.brightness);
    readout.saturation = format("%f", decoder.saturation);
    readout.contrast = format("%f", decoder.contrast);
    return readout;
}
