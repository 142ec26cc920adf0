// The outputs for a real PC or an emulator, written beside the five standard ones when asked
// for: base + "_out.com", the DOS viewer, and base + "_out.bsv", the BSAVE image, when BASIC
// can show the picture from it. Both front ends write them through this one function.
#pragma once

#include "support/string.h"

#include <string>
#include <vector>

class CGAMatcher;

struct DosOutputs {
    std::vector<String> written;    // the files, in order
    std::vector<std::string> notes; // how to show them: the BASIC line, or why there is none
};

// Throws a DosRefusal before writing anything when the card cannot show what the match chose
// (the message says which rows and what to change), or the file's Exception when one cannot be
// written.
DosOutputs writeDosOutputs(const String& base, const CGAMatcher& matcher);
