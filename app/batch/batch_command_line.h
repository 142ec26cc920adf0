// The torvane-batch command that repeats a conversion: every setting printed so that reading it
// back gives the very same value (numbers in their shortest exact form), quoted for the shell
// of the system it runs on.
#pragma once

#include "app/batch/batch_options.h"
#include "support/string.h"

// program, then the options, then the input. Every matcher and television setting is given,
// switches only when on; --output only when set, --rom only when not the default.
String batchCommandLine(const String& program, const BatchOptions& options);

// One word as the system's shell takes it: POSIX single quotes, or on Windows the double quotes
// that CommandLineToArgvW undoes.
std::string quoteWord(const std::string& word);
