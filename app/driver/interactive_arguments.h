// The command line of the interactive program: the picture, with the options that torvane-batch
// has too (--fit MODE, --size WxH, --rom FILE, --settings FILE, as "--fit MODE" or
// "--fit=MODE", and the switch --write-settings; "--" ends the options).
#pragma once

#include "picture/picture_fit.h"
#include "support/string.h"

#include <vector>

struct InteractiveArguments {
    String input; // empty when no picture was named
    FitMode fit = FitMode::automatic;
    FrameSize size;
    String rom; // the character ROM's file; empty: 5788005.u33 in the current directory
    String settings;            // a settings file to start from; empty: the defaults
    bool writeSettings = false; // every save also writes BASE_out.json
};

// The arguments after the program's name. Throws an Exception naming the option at fault for
// an unknown option, a missing or bad value and a second picture.
InteractiveArguments parseInteractiveArguments(const std::vector<String>& arguments);
