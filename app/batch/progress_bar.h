// The progress of a run as one line that redraws itself on a terminal: the rows of one
// picture's match, or the pictures of a run of several.
#pragma once

#include <cstdio>
#include <string>

class ProgressBar {
public:
    // Draws on stream only when enabled (the caller checks that it is a terminal); unit names
    // what is counted.
    ProgressBar(std::FILE* stream, bool enabled, const char* unit = "rows")
        : stream(stream), enabled(enabled), unit(unit) {}

    // Redraws the line, at most every tenth of a second unless done == total.
    void show(int done, int total, double elapsedSeconds, const std::string& stage = {});
    // Leaves the last line standing and moves to the next.
    void finish();
    // Takes the line away, so that a message can stand there; the next show draws it again.
    void clear();

    // "[#####.....]  50/100 rows  0:03 elapsed  0:03 left": bar of barWidth characters; the
    // estimate assumes the rest goes at the pace so far, and shows "-:--" before any progress.
    // With a stage ("refine pass 2/4") the counts are steps of the whole run and the stage
    // stands in place of "rows".
    static std::string line(int done, int total, double elapsedSeconds, int barWidth = 30,
                            const std::string& stage = {});
    // m:ss, or h:mm:ss from an hour on; negative or not finite is 0:00, and the text stops at
    // 10^12 seconds.
    static std::string duration(double seconds);

private:
    std::FILE* stream;
    bool enabled;
    const char* unit;
    bool shown = false;
    double lastDrawn = -1;
};
