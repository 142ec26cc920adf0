/*
 * Turns a Settings into an ordered JSON object and back, and that object into command-line words
 * or a file. settingsJSON feeds both outputs: argumentsOf turns its members into option words,
 * which commandLineText quotes for the shell, and writeSettingsFile wraps it in a file. On the way
 * in, readSettingsObject finds the object in a file and settingsFromJSON lays its keys over
 * starting values, checking each value first and the whole at the end. The key names tie the two
 * directions together, so a key changed in settingsJSON must change in settingsFromJSON too.
 */
#include "settings/settings_file.h"

#include "support/exception.h"
#include "support/output_set.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace {

// settingsJSON indexes these tables by enumerator value, while settingsFromJSON casts the position
// that nameIn finds back to the enum. The order here, the order of the enumerators and the name
// lists in settingsFromJSON must therefore agree, or a saved setting comes back as another one.
const char* const modeNames[] = {"text40", "text80", "1bpp", "2bpp", "auto"};
const char* const matchNames[] = {"auto", "on", "off"};
const char* const searchNames[] = {"greedy", "lookahead", "refine"};
const char* const objectiveNames[] = {"signal", "perceptual", "pixel"};

using Json = nlohmann::json;

// The diffusion shares are kept as X x 256; X written as the double that gives them back.
double share(int fixedPoint) {
    // The division must be in floating point: a share of 128 gives 0.5, where an integer division
    // would give 0. Dividing by a power of two is exact, so multiplying by 256 on reading gives
    // the same integer back.
    return static_cast<double>(fixedPoint) / MatcherSettings::wholeShare;
}

// Being noreturn lets the checkers below end with this call and no return value. A palette of 4
// gives: Setting "palette": 4 is not a palette 0 to 3.
[[noreturn]] void badSetting(const std::string& key, const Json& value, const std::string& wanted) {
    // The replace handler puts a substitute character for invalid UTF-8 in the value; with the
    // default handler, dump would throw its own exception type instead of this message.
    throw Exception(String("Setting \"" + key +
                           "\": " + value.dump(-1, ' ', false, Json::error_handler_t::replace) +
                           " is not " + wanted));
}

// Returns the position of the matching name, which the caller casts to an enum: "1bpp" in the mode
// list gives 2. The comparison is exact, so case matters and a number is refused.
int nameIn(const std::string& key, const Json& value, std::initializer_list<const char*> names,
           const std::string& wanted) {
    if (value.is_string()) {
        int i = 0;
        for (const char* name : names) {
            if (value.get<std::string>() == name)
                return i;
            ++i;
        }
    }
    badSetting(key, value, wanted);
}

// An integer lowest to highest, or one of the names that stand for special values.
int integerOr(const std::string& key, const Json& value, int lowest, int highest,
              const char* special, int specialValue, const std::string& wanted) {
    // A null special means that no name is accepted, as for the palette, and specialValue is then
    // unused.
    if (special != nullptr && value.is_string() && value.get<std::string>() == special)
        return specialValue;
    // Only numbers written as integers pass: 1.5 is refused, and so is 3.0, which the parser
    // stores as a float. The range is checked as long long before narrowing, so a large number
    // can't wrap into range.
    if (value.is_number_integer()) {
        long long number = value.get<long long>();
        if (number >= lowest && number <= highest)
            return static_cast<int>(number);
    }
    badSetting(key, value, wanted);
}

double numberIn(const std::string& key, const Json& value, double lowest, double highest) {
    // Integers count as numbers here, so "hue": 5 is as good as 5.0. Both limits are included, and
    // a NaN fails the comparisons and is refused.
    if (value.is_number()) {
        double number = value.get<double>();
        if (number >= lowest && number <= highest)
            return number;
    }
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "a number from %g to %g", lowest, highest);
    badSetting(key, value, wanted);
}

bool flag(const std::string& key, const Json& value) {
    // No conversion from numbers or text: 1 or "true" is an error, not a switch that is on.
    if (!value.is_boolean())
        badSetting(key, value, "true or false");
    return value.get<bool>();
}

} // namespace

std::string shortestNumber(double value) {
    // The longest shortest form of a double has 24 characters, so 32 are enough. to_chars writes
    // no terminating zero, hence the string is built up to the returned end. A whole value has no
    // decimal point: 1.0 gives "1".
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

namespace {

bool plainWord(const std::string& word) {
    // An empty word has to be quoted, or it would vanish from the line and the words after it
    // would move up one place.
    if (word.empty())
        return false;
    for (char c : word) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string("-_./:=+,@%").find(c) != std::string::npos;
#ifdef _WIN32
        // A path's backslashes mean nothing to cmd or to CommandLineToArgvW outside quotes.
        plain = plain || c == '\\';
#endif
        if (!plain)
            return false;
    }
    return true;
}

std::filesystem::path pathOf(const String& name) {
    // Going through u8string tells the path that the bytes are UTF-8. A plain std::string would be
    // read in the system's code page on Windows, and names with other than ASCII letters could
    // miss their file.
    std::string text = name.toStdString();
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

nlohmann::ordered_json settingsJSON(const Settings& settings) {
    const MatcherSettings& m = settings.matcher;
    const TelevisionSettings& t = settings.television;
    // The ordered type keeps members in the order of insertion, so the assignments below also fix
    // the order of the options on the command line.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["mode"] = modeNames[static_cast<int>(m.mode)];
    json["palette"] = m.palette;
    // The marker values for automatic background and doubled height are written as words, so their
    // numbers stay out of files and command lines. integerOr turns the words back.
    if (m.background == MatcherSettings::autoBackground)
        json["background"] = "auto";
    else
        json["background"] = m.background;
    if (m.characterHeight == MatcherSettings::doubledHeight)
        json["char-height"] = "doubled";
    else
        json["char-height"] = m.characterHeight;
    json["match"] = matchNames[static_cast<int>(m.match)];
    json["horizontal-diffusion"] = share(m.horizontalDiffusion);
    json["vertical-diffusion"] = share(m.verticalDiffusion);
    json["new-cga"] = t.newCGA;
    json["fix-primaries"] = t.fixPrimaries;
    json["hue"] = t.hue;
    json["saturation"] = t.saturation;
    json["contrast"] = t.contrast;
    json["brightness"] = t.brightness;
    json["auto-brightness"] = t.autoBrightness;
    json["auto-saturation"] = t.autoSaturation;
    json["fix-black-white"] = t.autoContrastMono;
    json["no-clipping"] = t.autoContrastClip;
    json["search"] = searchNames[static_cast<int>(m.search)];
    json["lookahead"] = m.lookaheadPositions;
    json["passes"] = m.refinePasses;
    json["objective"] = objectiveNames[static_cast<int>(m.refineObjective)];
    return json;
}

// start is a copy, so a bad value that throws halfway leaves the caller's settings untouched. Each
// key sets its own field, so the order of the keys doesn't matter, and a key that matches no
// branch falls through without an error.
Settings settingsFromJSON(const Json& json, Settings start) {
    if (!json.is_object())
        throw Exception(String("Settings must be a JSON object"));
    MatcherSettings& m = start.matcher;
    TelevisionSettings& t = start.television;
    for (const auto& [key, value] : json.items()) {
        if (key == "mode")
            m.mode = static_cast<MatcherSettings::Mode>(
                nameIn(key, value, {"text40", "text80", "1bpp", "2bpp", "auto"},
                       "one of text40, text80, 1bpp, 2bpp or auto"));
        else if (key == "palette")
            m.palette = integerOr(key, value, 0, 3, nullptr, 0, "a palette 0 to 3");
        else if (key == "background")
            m.background = integerOr(key, value, 0, 15, "auto", MatcherSettings::autoBackground,
                                     "a colour 0 to 15 or \"auto\"");
        else if (key == "char-height")
            m.characterHeight =
                integerOr(key, value, 1, MatcherSettings::tallestCharacter, "doubled",
                          MatcherSettings::doubledHeight, "a height 1 to 8 or \"doubled\"");
        else if (key == "match")
            m.match = static_cast<MatcherSettings::Match>(
                nameIn(key, value, {"auto", "on", "off"}, "one of auto, on or off"));
        else if (key == "horizontal-diffusion")
            m.horizontalDiffusion = static_cast<int>(numberIn(key, value, 0, 2) * 256);
        else if (key == "vertical-diffusion")
            m.verticalDiffusion = static_cast<int>(numberIn(key, value, 0, 2) * 256);
        else if (key == "new-cga")
            t.newCGA = flag(key, value);
        else if (key == "fix-primaries")
            t.fixPrimaries = flag(key, value);
        else if (key == "hue")
            t.hue = numberIn(key, value, -180, 180);
        else if (key == "saturation")
            t.saturation = numberIn(key, value, 0, 4);
        else if (key == "contrast")
            t.contrast = numberIn(key, value, 0, 4);
        else if (key == "brightness")
            t.brightness = numberIn(key, value, -2, 2);
        else if (key == "auto-brightness")
            t.autoBrightness = flag(key, value);
        else if (key == "auto-saturation")
            t.autoSaturation = flag(key, value);
        else if (key == "fix-black-white")
            t.autoContrastMono = flag(key, value);
        else if (key == "no-clipping")
            t.autoContrastClip = flag(key, value);
        else if (key == "search")
            m.search = static_cast<MatcherSettings::Search>(
                nameIn(key, value, {"greedy", "lookahead", "refine"},
                       "one of greedy, lookahead or refine"));
        else if (key == "lookahead")
            m.lookaheadPositions = integerOr(key, value, 1, 4, nullptr, 0, "a number 1 to 4");
        else if (key == "passes")
            m.refinePasses = integerOr(key, value, 1, 100, nullptr, 0, "a number 1 to 100");
        else if (key == "objective")
            m.refineObjective = static_cast<MatcherSettings::Objective>(
                nameIn(key, value, {"signal", "perceptual", "pixel"},
                       "one of signal, perceptual or pixel"));
    }
    // Runs after all the keys are in, because some values are good alone but not together:
    // "fix-black-white" and "no-clipping" both true are refused here.
    start.validate();
    return start;
}

std::vector<std::string> settingsArguments(const Settings& settings) {
    return argumentsOf(settingsJSON(settings));
}

std::vector<std::string> argumentsOf(const nlohmann::ordered_json& settings) {
    std::vector<std::string> words;
    for (const auto& [key, value] : settings.items()) {
        if (value.is_boolean()) {
            // A false switch leaves no word, so the line can't turn off a switch that is already
            // on. That is enough when the options start from defaults where the switches are off.
            if (value.get<bool>())
                words.push_back("--" + key);
            continue;
        }
        words.push_back("--" + key);
        if (value.is_string())
            words.push_back(value.get<std::string>());
        else if (value.is_number_integer())
            words.push_back(std::to_string(value.get<long long>()));
        else if (value.is_number_float())
            words.push_back(shortestNumber(value.get<double>()));
        else
            // A list, an object or null stands for no value an option takes: the option's own
            // check turns the text away.
            words.push_back(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return words;
}

std::string commandLineText(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        // Even an empty first word has left its quotes in line by now, so testing line is enough
        // to place the separators.
        if (!line.empty())
            line += ' ';
        if (plainWord(word)) {
            line += word;
            continue;
        }
#ifdef _WIN32
        // Backslashes are literal except before a quote, where each one doubles and the quote
        // takes one more; so do those before the closing quote.
        line += '"';
        // Counts the backslashes held back until the next character shows whether they must
        // double. One backslash before a quote becomes three and then the quote; one before a
        // letter stays one.
        size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // The backslashes at the end of the word stand before the closing quote: without doubling,
        // the last one would escape it and the next word would run into this one.
        line.append(backslashes * 2, '\\');
        line += '"';
#else
        // Nothing can be escaped inside POSIX single quotes, so a quote in the word closes the
        // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        line += '\'';
        for (char c : word)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
#endif
    }
    return line;
}

std::vector<std::string> commandLineWords(const std::string& program,
                                          const nlohmann::ordered_json& settings,
                                          const std::vector<std::string>& more,
                                          const std::string& input) {
    std::vector<std::string> words = {program};
    for (const std::string& word : argumentsOf(settings))
        words.push_back(word);
    // The extra words go after the settings but before any "--", since what follows that is no
    // longer read as an option.
    words.insert(words.end(), more.begin(), more.end());
    // An input that looks like an option comes after "--".
    if (!input.empty() && input[0] == '-')
        words.push_back("--");
    words.push_back(input);
    return words;
}

std::string settingsCommandLine(const Settings& settings, const std::string& input,
                                const std::string& program) {
    return commandLineText(commandLineWords(program, settingsJSON(settings), {}, input));
}

nlohmann::ordered_json readSettingsObject(const String& name) {
    std::ifstream in(pathOf(name), std::ios::binary);
    if (!in)
        throw Exception("Reading settings file " + name + " : cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error gives a discarded value rather than a throw, so broken
    // or empty files get the same message as a file holding a list or a number.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw Exception("Reading settings file " + name + " : is not a JSON object");
    // Without the wrapper the whole object is taken as the settings, which is how a hand-written
    // preset is read. With it, the members beside "settings" are dropped.
    if (!json.contains("settings"))
        return json;
    if (!json["settings"].is_object())
        throw Exception("Reading settings file " + name + " : \"settings\" is not an object");
    return json["settings"];
}

Settings readSettingsFile(const String& name, Settings start) {
    // Stays outside the try because its messages already name the file; inside, the name would
    // appear twice. The errors of settingsFromJSON know only the key, so the catch puts the file
    // in front.
    nlohmann::ordered_json settings = readSettingsObject(name);
    try {
        return settingsFromJSON(settings, start);
    } catch (const Exception& error) {
        throw Exception("Reading settings file " + name + " : " + error.message());
    }
}

void writeSettingsFile(const String& name, const Settings& settings,
                       const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json json;
    // Goes in first so that it leads the file. A member of extra also called "settings" would
    // replace it in the loop below.
    json["settings"] = settingsJSON(settings);
    for (const auto& [key, value] : extra.items())
        json[key] = value;
    std::string text =
        json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // Whole or not at all: an earlier file of that name stays as it was if writing fails.
    OutputSet file;
    // The callback holds text by reference, so text has to live until commit has returned.
    file.add(name, [&text](const Handle& handle) {
        handle.write(text.data(), static_cast<int>(text.size()));
    });
    file.commit();
}
