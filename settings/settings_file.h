// Settings as JSON and as a torvane-batch command line: the form in which the settings of a run
// travel with its outputs (BASE_out.json) and come back as starting values (--settings FILE, or
// a hand-written preset with only some keys). The keys are torvane-batch's option names without
// the dashes ("mode", "char-height", "new-cga"), with the values the options take; a switch is
// true or false. Both programs read and write this form: the window's settings menu calls
// readSettingsFile and writeSettingsFile, and its "Copy command line" commandLineWords.
#pragma once

#include "settings/settings.h"
#include "support/string.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// Every setting, keyed by option name, in the order of torvane-batch's help.
nlohmann::ordered_json settingsJSON(const Settings& settings);

// start with the keys of json that name a setting put in; other keys are left for the caller.
// Throws an Exception naming the key when its value is not one the option takes.
Settings settingsFromJSON(const nlohmann::json& json, Settings start = Settings());

// The options that give the settings of a JSON object in this form: "--key value" for each key,
// "--key" alone for a switch that is true, nothing for one that is false.
std::vector<std::string> argumentsOf(const nlohmann::ordered_json& settings);

// The options that give settings from the defaults, every one written out, values exact:
// numbers in the shortest form that reads back as the same double, so the command line gives
// byte for byte the same outputs.
std::vector<std::string> settingsArguments(const Settings& settings);

// A number in the shortest form that reads back (std::from_chars) as the very same double.
std::string shortestNumber(double value);

// Words as one line for the system's shell: words with other than letters, digits and
// -_./:=+,@% (and \ on Windows) are quoted (POSIX single quotes; on Windows the double quotes and backslashes that
// CommandLineToArgvW undoes).
std::string commandLineText(const std::vector<std::string>& words);

// program, the options of settings (argumentsOf), the words of more, then the input, after
// "--" when it looks like an option.
std::vector<std::string> commandLineWords(const std::string& program,
                                          const nlohmann::ordered_json& settings,
                                          const std::vector<std::string>& more,
                                          const std::string& input);

// The command that converts input with settings, as commandLineText: program, every setting
// (settingsArguments), the input.
std::string settingsCommandLine(const Settings& settings, const std::string& input,
                                const std::string& program = "torvane-batch");

// The settings object of a file in this form: its "settings" member, or the whole object for a
// hand-written preset. Throws an Exception naming the file (cannot be read, not a JSON object,
// "settings" not an object).
nlohmann::ordered_json readSettingsObject(const String& name);

// The settings of a file in this form: its "settings" object, or the whole object for a
// hand-written preset; keys that are not settings are ignored. Throws an Exception naming the
// file (cannot be read, not JSON, a bad value).
Settings readSettingsFile(const String& name, Settings start = Settings());

// A file holding {"settings": ...} and the members of extra after it, written whole or not at
// all (an OutputSet of one). Throws an Exception naming the file when it cannot be written.
void writeSettingsFile(const String& name, const Settings& settings,
                       const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());
