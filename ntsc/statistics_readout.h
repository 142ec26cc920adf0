#pragma once

#include "support/string.h"

class ColourStatistics;
class NTSCDecoder;

// The four statistics lines and the four setting labels as the main window
// shows them.
struct StatisticsReadout {
    String whiteLevel;    // "White level: %f"
    String blackLevel;    // "Black level: %f"
    String mostSaturated; // "Most saturated: %f"
    String clipped;       // "%i colours clipped" ("1 colour clipped")
    String hue;           // "%f" of each setting
    String brightness;
    String saturation;
    String contrast;
};
StatisticsReadout statisticsReadout(const ColourStatistics& statistics, const NTSCDecoder& decoder);
