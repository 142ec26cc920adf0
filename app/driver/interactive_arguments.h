// The command line of the interactive program: the picture, with the options that torvane-batch
// has too (--fit MODE, --size WxH, --rom FILE, as "--fit MODE" or "--fit=MODE"; "--" ends the
// options).
#pragma once

#include "picture/picture_fit.h"
#include "support/string.h"

#include <vector>

struct InteractiveArguments {
    String input; // empty when no picture was named
    FitMode fit = FitMode::automatic;
    FrameSize size;
    String rom; // the character ROM's file; empty: 5788005.u33 in the current directory
};

// The arguments after the program's name. Throws an Exception naming the option at fault for
// an unknown option, a missing or bad value and a second picture.
InteractiveArguments parseInteractiveArguments(const std::vector<String>& arguments);
