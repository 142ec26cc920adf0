// The outputs for a real PC or an emulator, added to a run's output set beside the five
// standard files when asked for: base + "_out.com", the DOS viewer, and base + "_out.bsv", the
// BSAVE image, when BASIC can show the picture from it. Both front ends add them through this
// one function.
#pragma once

#include "support/string.h"

#include <string>
#include <vector>

class CGAMatcher;
class OutputSet;

struct DosExport {
    std::vector<std::string> notes; // how to show the files: the BASIC line, or why there is none
    // Why the card cannot show what the match chose (which rows, what to change); empty when
    // the files were added.
    String refusal;
};

// Adds the viewer and, where it shows the picture, the BSAVE image to outputs (an earlier
// BSAVE image of base is then removed with the renames, so it cannot be taken for this
// picture's). When the card cannot show the picture, adds neither, marks both earlier files of
// base as stale for the same reason, and returns the refusal.
DosExport addDosOutputs(OutputSet& outputs, const String& base, const CGAMatcher& matcher);
