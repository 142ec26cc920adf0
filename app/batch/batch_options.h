// The command line of torvane-batch: every setting of the main window as an option.
#pragma once

#include "settings/settings.h"
#include "support/string.h"

#include <vector>

// What the command line asks for. The defaults are the interactive program's own.
struct BatchOptions {
    enum class Action { convert, help, version };

    Action action = Action::convert;
    String input;                       // the PNG file
    String output;                      // base of the output names; empty: from the input name
    String rom = String("5788005.u33"); // the character ROM image (text modes only)
    Settings settings;
    bool dos = false; // also the DOS viewer and the BSAVE image
    // The search and its settings (CGAMatcher::Search, lookaheadPositions, refinePasses).
    int search = 0; // 0 greedy, 1 lookahead, 2 refine
    int lookahead = 2;
    int passes = 4;
    int objective = 1; // 0 signal, 1 perceptual
    bool json = false;
    bool quiet = false;
    int threads = 0; // threads for the search and the quality figure; 0: one per usable processor
};

// A command line that cannot be run; the message names the option at fault.
class UsageError {
public:
    explicit UsageError(const String& message) : text(message) {}
    const String& message() const { return text; }

private:
    String text;
};

// The arguments after the program's name. -h/--help and --version end the parse at once, so
// they win over anything after them. Throws UsageError.
BatchOptions parseBatchOptions(const std::vector<String>& arguments);

// The help text, with the program's name as the command line gave it.
String batchUsage(const String& programName);

// "torvane-batch " and the version.
String batchVersion();
