// The command line of torvane-batch: every setting of the main window as an option.
#pragma once

#include "app/batch/usage_error.h"
#include "picture/picture_fit.h"
#include "settings/settings.h"
#include "support/string.h"

#include <nlohmann/json.hpp>

#include <string>

#include <vector>

// What the command line asks for. The defaults are the interactive program's own.
struct BatchOptions {
    enum class Action { convert, help, version };

    Action action = Action::convert;
    std::vector<String> inputs; // pictures and folders of pictures, as given
    String input;               // the picture one conversion converts (the run sets it for each)
    String output;              // base of the output names; empty: from the input name
    String outputDirectory;     // where the outputs go; empty: beside each input
    int jobs = 1;               // pictures converted at once
    bool skipExisting = false;  // leave out a picture whose outputs are all there
    int shardIndex = 0;         // take every shardCount-th picture, from the shardIndex-th on
    int shardCount = 1;
    String rom = String("5788005.u33"); // the character ROM image (text modes only)
    Settings settings;
    bool dos = false; // also the DOS viewer and the BSAVE image
    bool json = false;
    bool quiet = false;
    FitMode fit = FitMode::automatic; // how a picture is brought to the frame
    FrameSize size;                   // the frame, 640 x 200
    String settingsFile;        // --settings: starting values from a settings file
    String preset;              // --preset: starting values by name (over the file's)
    bool writeSettings = false; // write BASE_out.json beside the outputs
    // Threads for one picture's search and quality figure; 0: one per usable processor, and when
    // several pictures are converted at once (jobs), an equal share of them for each.
    int threads = 0;
    // The reference forms of the search and of the quality figure, on one thread: the same
    // outputs, slowly (for benchmarks; not on the command line).
    bool plainForms = false;
};

// The arguments after the program's name. -h/--help and --version end the parse at once, so
// they win over anything after them. Throws UsageError.
BatchOptions parseBatchOptions(const std::vector<String>& arguments);

// Every setting of options that affects the outputs, keyed by option name as settings files
// hold them (see settings/settings_file.h): the Settings and the batch program's own (ROM,
// search, DOS outputs).
nlohmann::ordered_json batchSettingsJSON(const BatchOptions& options);

// The settings of a preset, or null when there is none of that name.
const nlohmann::ordered_json* findPreset(const std::string& name);
// The presets' names, for messages and help.
std::string presetNames();

// The help text, with the program's name as the command line gave it.
String batchUsage(const String& programName);

// "torvane-batch " and the version.
String batchVersion();
