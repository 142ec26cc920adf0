// The process's command line as UTF-8 strings, the program's name first. The arguments are
// slices of one shared buffer, back to back; an empty argument is the empty String.
#pragma once

#include "support/string.h"

#include <vector>

// On Linux the arguments are argv, already UTF-8. On Windows argv is in the ANSI code page,
// which cannot hold every file name, so the arguments come from the wide command line
// (GetCommandLineW, CommandLineToArgvW) instead and argv is not used. Throws an Exception when
// the command line cannot be split ("Parsing command line : " + system text) or holds text
// that is not valid UTF-16.
std::vector<String> commandLineArguments(int argc, char** argv);
