// A whole conversion from the command line: the driver's steps with a loop in place of the
// window.
#pragma once

#include "app/batch/batch_options.h"
#include "app/driver/quality_figure.h"
#include "support/string.h"

#include <string>
#include <vector>

class ProgressBar;

// What a finished conversion reports.
struct BatchResult {
    int width = 0; // the normalised picture's: samples per scanline and scanlines
    int height = 0;
    bool matched = false;  // a match was started
    long long steps = 0;   // matcher steps that did work
    int rowsSettled = 0;   // scanlines the match settled
    double whiteLevel = 0; // the statistics after the final update
    double blackLevel = 0;
    double mostSaturated = 0;
    int clipped = 0;
    double hue = 0; // the decoder's settings after the automatic adjustments
    double saturation = 1;
    double contrast = 1;
    double brightness = 0;
    QualityFigure quality;
    int refinePasses = 0;        // sweeps the refine search ran to their end
    double matchSeconds = 0;     // the match, from its start to its last step
    std::vector<String> outputs; // the files written, in order
    // --dos: how to show the DOS outputs, or why the card cannot show the picture (then the
    // five standard files are written and the run fails).
    std::vector<std::string> dosNotes;
    String dosRefusal;
};

// Runs the conversion the options describe, in the current directory's terms. progress shows
// the rows settled after every step. Every failure leaves as an Exception (or std::bad_alloc).
BatchResult runBatchConversion(const BatchOptions& options, ProgressBar& progress);

// The result as the JSON object of --json, one line.
std::string batchResultJSON(const BatchOptions& options, const BatchResult& result);
// The line of --json for a picture left out by --skip-existing, and for one that failed.
std::string batchSkippedJSON(const String& input);
std::string batchFailedJSON(const String& input, const std::string& message);
