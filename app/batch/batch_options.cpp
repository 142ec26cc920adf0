#include "app/batch/batch_options.h"

#include "settings/settings_file.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#ifndef TORVANE_VERSION
#define TORVANE_VERSION "unknown"
#endif

namespace {

[[noreturn]] void badValue(const std::string& option, const std::string& value,
                           const std::string& expected) {
    throw UsageError(String(option + ": \"" + value + "\" is not " + expected));
}

bool parseInteger(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

int integerIn(const std::string& option, const std::string& text, int lowest, int highest,
              const std::string& expected) {
    int value = 0;
    if (!parseInteger(text, value) || value < lowest || value > highest)
        badValue(option, text, expected);
    return value;
}

double numberIn(const std::string& option, const std::string& text, double lowest, double highest) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    // from_chars reads "nan" and "inf"; the range test turns both away.
    if (error != std::errc() || rest != end || text.empty() || !(value >= lowest) ||
        !(value <= highest)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", lowest, highest);
        badValue(option, text, range);
    }
    return value;
}

// Index of text in names, or -1.
int indexIn(const std::string& text, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        if (text == name)
            return i;
        ++i;
    }
    return -1;
}

MatcherSettings::Mode parseMode(const std::string& option, const std::string& text) {
    int index = indexIn(text, {"text40", "text80", "1bpp", "2bpp", "auto"});
    if (index < 0)
        index = integerIn(option, text, 0, 4, "one of text40, text80, 1bpp, 2bpp, auto or 0 to 4");
    return static_cast<MatcherSettings::Mode>(index);
}

int parsePalette(const std::string& option, const std::string& text) {
    int index = indexIn(text, {"2/4/6", "10/12/14", "3/5/7", "11/13/15"});
    if (index >= 0)
        return index;
    return integerIn(option, text, 0, 3, "one of 0 to 3, 2/4/6, 10/12/14, 3/5/7 or 11/13/15");
}

int parseBackground(const std::string& option, const std::string& text) {
    if (text == "auto")
        return MatcherSettings::autoBackground;
    return integerIn(option, text, 0, 15, "a colour 0 to 15 or auto");
}

int parseCharacterHeight(const std::string& option, const std::string& text) {
    if (text == "doubled")
        return MatcherSettings::doubledHeight;
    return integerIn(option, text, 1, MatcherSettings::tallestCharacter,
                     "doubled or a height 1 to 8");
}

MatcherSettings::Match parseMatch(const std::string& option, const std::string& text) {
    switch (indexIn(text, {"auto", "on", "off"})) {
    case 0:
        return MatcherSettings::Match::automatic;
    case 1:
        return MatcherSettings::Match::on;
    case 2:
        return MatcherSettings::Match::off;
    }
    badValue(option, text, "one of on, off or auto");
}

// "K/N": every N-th picture from the K-th on (0 <= K < N), the form of a job array's task.
void parseShard(const std::string& option, const std::string& text, BatchOptions& options) {
    size_t slash = text.find('/');
    int index = 0;
    int count = 0;
    if (slash == std::string::npos || !parseInteger(text.substr(0, slash), index) ||
        !parseInteger(text.substr(slash + 1), count) || count < 1 || index < 0 || index >= count)
        badValue(option, text, "K/N with 0 <= K < N");
    options.shardIndex = index;
    options.shardCount = count;
}

// A fraction 0 to 2 in the fixed point of the diffusion settings (256 = 1.0), truncated.
int parseDiffusion(const std::string& option, const std::string& text) {
    return static_cast<int>(numberIn(option, text, 0, 2) * MatcherSettings::wholeShare);
}

FitMode parseFit(const std::string& option, const std::string& text) {
    FitMode mode = FitMode::automatic;
    if (!parseFitMode(text, mode))
        badValue(option, text, "one of auto, off, contain, cover or stretch");
    return mode;
}

FrameSize parseSize(const std::string& option, const std::string& text) {
    FrameSize size;
    if (!parseFrameSize(text, size))
        badValue(option, text,
                 "WxH with W from 1 to " + std::to_string(largestFrameWidth) + " and H from 1 to " +
                     std::to_string(largestFrameHeight));
    return size;
}

// Help and version end the parse where they stand: what follows them is not looked at.
struct ParseEnded {};

// The options of torvane-batch as one table over CLI11. CLI11 splits the words (--name=value,
// --name value, -ovalue, "--" ends the options) and finds the option; every value is read here,
// at the moment CLI11 meets it, so that the first fault on the line is the one reported and in
// this program's own words.
class OptionTable {
public:
    explicit OptionTable(CLI::App& app) : app(app) {}

    // An option with a value; read(name, text) turns the text into the setting or throws
    // UsageError. The name in messages is the last of names ("-o,--output": "--output").
    template <typename Read> void value(const std::string& names, Read read) {
        std::string name = names.substr(names.rfind(',') + 1);
        app.add_option_function<std::string>(
               names, [name, read](const std::string& text) { read(name, text); })
            ->trigger_on_parse();
    }

    // A switch that takes no value and sets field.
    void flag(const std::string& names, bool& field) {
        flag(names, [&field] { field = true; });
    }
    template <typename Act> void flag(const std::string& names, Act act) {
        app.add_flag_callback(names, act)->trigger_on_parse();
    }

private:
    CLI::App& app;
};

// What CLI11 would read differently from this program's rules, settled before it looks:
// "--name=" gives the option an empty value (CLI11 would take the next word instead), and a
// switch has no value at all (CLI11 would read "-qq" as "-q -q" and "--json=yes" as true).
std::vector<std::string> prepareArguments(const std::vector<String>& arguments,
                                          const CLI::App& app) {
    auto isSwitch = [&](const std::string& name) {
        const CLI::Option* option = app.get_option_no_throw(name);
        return option != nullptr && option->get_items_expected_max() == 0;
    };
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (const String& argument : arguments) {
        std::string word = argument.toStdString();
        if (optionsEnded || word == "--") {
            optionsEnded = true;
            words.push_back(word);
            continue;
        }
        size_t equals = word.find('=');
        bool isLong = word.compare(0, 2, "--") == 0 && word.size() > 2;
        std::string name = isLong ? word.substr(0, equals) : word.substr(0, 2);
        bool attached = isLong ? equals != std::string::npos : word.size() > 2 && word[0] == '-';
        if (attached && isSwitch(name))
            throw UsageError(String(name + " takes no value"));
        if (isLong && equals == word.size() - 1) {
            words.push_back(name);
            words.push_back("");
            continue;
        }
        words.push_back(word);
    }
    return words;
}

// The name of an option CLI11 did not know, as it stood on the line ("--name=value": --name).
std::string unknownOptionName(const std::string& word) {
    if (word.compare(0, 2, "--") == 0)
        return word.substr(0, word.find('='));
    return word.substr(0, 2);
}

} // namespace

namespace {

// What the words are: a whole command line, or the settings of a file or preset, which name no
// inputs and only options that are settings.
enum class Words { commandLine, settings };

// Reads the words onto options: every option the words give replaces the value it had.
void parseOnto(BatchOptions& options, const std::vector<String>& arguments, Words kind) {
    MatcherSettings& matcher = options.settings.matcher;
    TelevisionSettings& television = options.settings.television;
    CLI::App app;
    app.set_help_flag();
    // Unknown options are kept in order, to be reported in this program's words.
    app.allow_extras();
    OptionTable table(app);

    // An option CLI11 does not know yet stands before a help or version flag: report it first.
    auto endWith = [&](BatchOptions::Action action) {
        for (const std::string& word : app.remaining()) {
            if (word == "--")
                break;
            if (word.size() > 1 && word[0] == '-')
                throw UsageError(String("unknown option " + unknownOptionName(word)));
        }
        options.action = action;
        throw ParseEnded{};
    };
    table.flag("-h,--help", [&] { endWith(BatchOptions::Action::help); });
    table.flag("--version", [&] { endWith(BatchOptions::Action::version); });

    table.value("-o,--output", [&](const std::string& name, const std::string& text) {
        if (text.empty())
            throw UsageError(String(name + " needs a non-empty base name"));
        options.output = String(text);
    });
    table.value("--output-dir", [&](const std::string& name, const std::string& text) {
        if (text.empty())
            throw UsageError(String(name + " needs a non-empty folder name"));
        options.outputDirectory = String(text);
    });
    table.value("--jobs", [&](auto& name, auto& text) {
        options.jobs = integerIn(name, text, 1, 1024, "a number of pictures 1 to 1024");
    });
    table.flag("--skip-existing", options.skipExisting);
    table.value("--shard", [&](auto& name, auto& text) { parseShard(name, text, options); });
    table.value("--rom", [&](const std::string& name, const std::string& text) {
        if (text.empty())
            throw UsageError(String(name + " needs a non-empty file name"));
        options.rom = String(text);
    });
    table.value("--mode", [&](auto& name, auto& text) { matcher.mode = parseMode(name, text); });
    table.value("--palette",
                [&](auto& name, auto& text) { matcher.palette = parsePalette(name, text); });
    table.value("--background",
                [&](auto& name, auto& text) { matcher.background = parseBackground(name, text); });
    table.value("--char-height", [&](auto& name, auto& text) {
        matcher.characterHeight = parseCharacterHeight(name, text);
    });
    table.value("--match", [&](auto& name, auto& text) { matcher.match = parseMatch(name, text); });
    table.value("--horizontal-diffusion", [&](auto& name, auto& text) {
        matcher.horizontalDiffusion = parseDiffusion(name, text);
    });
    table.value("--vertical-diffusion", [&](auto& name, auto& text) {
        matcher.verticalDiffusion = parseDiffusion(name, text);
    });
    // The ranges of the main window's sliders.
    table.value("--hue",
                [&](auto& name, auto& text) { television.hue = numberIn(name, text, -180, 180); });
    table.value("--saturation", [&](auto& name, auto& text) {
        television.saturation = numberIn(name, text, 0, 4);
    });
    table.value("--contrast",
                [&](auto& name, auto& text) { television.contrast = numberIn(name, text, 0, 4); });
    table.value("--brightness", [&](auto& name, auto& text) {
        television.brightness = numberIn(name, text, -2, 2);
    });
    table.flag("--new-cga", television.newCGA);
    table.flag("--fix-primaries", television.fixPrimaries);
    table.flag("--auto-brightness", television.autoBrightness);
    table.flag("--auto-saturation", television.autoSaturation);
    table.flag("--fix-black-white", television.autoContrastMono);
    table.flag("--no-clipping", television.autoContrastClip);
    table.value("--fit", [&](auto& name, auto& text) { options.fit = parseFit(name, text); });
    table.value("--size", [&](auto& name, auto& text) { options.size = parseSize(name, text); });
    table.value("--search", [&](auto& name, auto& text) {
        int search = indexIn(text, {"greedy", "lookahead", "refine"});
        if (search < 0)
            badValue(name, text, "one of greedy, lookahead or refine");
        matcher.search = static_cast<MatcherSettings::Search>(search);
    });
    table.value("--lookahead", [&](auto& name, auto& text) {
        matcher.lookaheadPositions = integerIn(name, text, 1, 4, "a number of positions 1 to 4");
    });
    table.value("--passes", [&](auto& name, auto& text) {
        matcher.refinePasses = integerIn(name, text, 1, 100, "a number of passes 1 to 100");
    });
    table.value("--objective", [&](auto& name, auto& text) {
        int objective = indexIn(text, {"signal", "perceptual", "pixel"});
        if (objective < 0)
            badValue(name, text, "one of signal, perceptual or pixel");
        matcher.refineObjective = static_cast<MatcherSettings::Objective>(objective);
    });
    table.flag("--dos", options.dos);
    table.value("--threads", [&](auto& name, auto& text) {
        options.threads = integerIn(name, text, 1, 1024, "a thread count 1 to 1024");
    });
    table.flag("--json", options.json);
    table.flag("-q,--quiet", options.quiet);
    table.value("--settings", [&](const std::string& name, const std::string& text) {
        if (text.empty())
            throw UsageError(String(name + " needs a non-empty file name"));
        options.settingsFile = String(text);
    });
    table.value("--preset", [&](const std::string& name, const std::string& text) {
        if (!findPreset(text))
            badValue(name, text, "a preset: " + presetNames());
        options.preset = String(text);
    });
    table.flag("--write-settings", options.writeSettings);

    std::vector<std::string> words = prepareArguments(arguments, app);
    try {
        // CLI11 takes the words last first.
        app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
    } catch (const ParseEnded&) {
        return;
    } catch (const CLI::ArgumentMismatch&) {
        // An option still waiting for its value when the words ran out: the last one.
        throw UsageError(String(words.back() + " needs a value"));
    } catch (const CLI::ParseError& error) {
        throw UsageError(String(error.what()));
    }
    // CLI11 keeps, in order, what it did not take for an option: the inputs, unknown options,
    // and the "--" after which every word is an input.
    std::vector<std::string> inputs;
    bool optionsEnded = false;
    for (const std::string& word : app.remaining()) {
        if (!optionsEnded && word == "--")
            optionsEnded = true;
        else if (!optionsEnded && word.size() > 1 && word[0] == '-')
            throw UsageError(String("unknown option " + unknownOptionName(word)));
        else
            inputs.push_back(word);
    }
    if (kind == Words::settings) {
        if (!inputs.empty())
            throw UsageError(String("\"" + inputs.front() + "\" is not a setting"));
        return;
    }
    if (television.autoContrastMono && television.autoContrastClip)
        throw UsageError(String("--fix-black-white and --no-clipping exclude each other"));
    if (!options.output.empty() && !options.outputDirectory.empty())
        throw UsageError(String("--output and --output-dir exclude each other"));
    if (!options.output.empty() && inputs.size() > 1)
        throw UsageError(String("--output names the outputs of one picture: give --output-dir "
                                "for several inputs"));
    if (inputs.empty())
        throw UsageError(String("no input file given"));
    options.inputs.clear();
    for (const std::string& input : inputs)
        options.inputs.push_back(String(input));
    options.input = options.inputs.front();
}

// The options of a settings object (a file's or a preset's) onto options; only the keys that
// settings files hold are taken. Messages name where the settings came from.
void applySettings(BatchOptions& options, const nlohmann::ordered_json& settings,
                   const std::string& source) {
    nlohmann::ordered_json known = batchSettingsJSON(BatchOptions());
    for (const auto& [key, value] : settings.items()) {
        if (!known.contains(key))
            throw UsageError(String(source + ": \"" + key + "\" is not a setting"));
    }
    std::vector<String> words;
    for (const std::string& word : argumentsOf(settings))
        words.push_back(String(word));
    try {
        parseOnto(options, words, Words::settings);
    } catch (const UsageError& error) {
        throw UsageError(String(source + ": ") + error.message());
    }
}

// The settings object of a file (readSettingsFile's reading), its faults as usage errors.
nlohmann::ordered_json settingsOfFile(const String& name) {
    try {
        return readSettingsObject(name);
    } catch (const Exception& exception) {
        throw UsageError(String("--settings: ") + exception.message());
    }
}

} // namespace

BatchOptions parseBatchOptions(const std::vector<String>& arguments) {
    // The command line alone first: its faults come first, and it names the settings file and
    // the preset. Then the file, the preset and the command line again on top, so that the
    // command line wins over the preset and the preset over the file.
    BatchOptions given;
    parseOnto(given, arguments, Words::commandLine);
    if (given.action != BatchOptions::Action::convert ||
        (given.settingsFile.empty() && given.preset.empty()))
        return given;
    BatchOptions options;
    if (!given.settingsFile.empty())
        applySettings(options, settingsOfFile(given.settingsFile),
                      given.settingsFile.toStdString());
    if (!given.preset.empty())
        applySettings(options, *findPreset(given.preset.toStdString()),
                      "preset " + given.preset.toStdString());
    parseOnto(options, arguments, Words::commandLine);
    return options;
}

nlohmann::ordered_json batchSettingsJSON(const BatchOptions& options) {
    nlohmann::ordered_json json = settingsJSON(options.settings);
    json["rom"] = options.rom.toStdString();
    json["dos"] = options.dos;
    json["fit"] = fitModeName(options.fit);
    json["size"] = std::to_string(options.size.width) + "x" + std::to_string(options.size.height);
    return json;
}

const nlohmann::ordered_json* findPreset(const std::string& name) {
    // Starting points for common work; documented in the README and in --help.
    static const nlohmann::ordered_json presets = {
        // Photographs: 2bpp with the background chosen per scanline, the television adjusted
        // to the picture.
        {"photo",
         {{"mode", "2bpp"},
          {"background", "auto"},
          {"auto-brightness", true},
          {"auto-saturation", true}}},
        // The closest match: every mode and setting tried per row (the slowest).
        {"best", {{"mode", "auto"}}},
        // Pictures already drawn in the 16 CGA colours: quantised, never matched.
        {"pixel-art", {{"match", "off"}}},
        // 80-column text with rows of two scanlines: a screen DOS programs can show as text.
        {"text", {{"mode", "text80"}, {"char-height", 2}}},
    };
    return presets.contains(name) ? &presets[name] : nullptr;
}

std::string presetNames() {
    std::string names;
    for (const char* name : {"photo", "best", "pixel-art", "text"})
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

String batchVersion() {
    return String("torvane-batch " TORVANE_VERSION);
}

String batchUsage(const String& programName) {
    return "Usage: " + programName +
           String(
               " [options] INPUT...\n"
               "Converts pictures to IBM CGA video memory data whose composite signal, on an\n"
               "NTSC television, looks like the picture. An INPUT may be a folder: its\n"
               "pictures are taken in name order. For each picture writes BASE_out.png (the\n"
               "decoded picture), BASE_out.png.ntsc (the composite signal), BASE_out.dat\n"
               "(video memory), BASE_out.rgbi (the colour of every sample) and, when the match\n"
               "chose between CGA settings per row, BASE_out.palettes.\n"
               "\n"
               "Pictures may be PNG, JPEG, BMP, GIF (its first frame) or WebP, told apart by\n"
               "their content.\n"
               "\n"
               "Options (defaults in brackets):\n"
               "  -o, --output BASE         base of the output names of one picture [the\n"
               "                            input name without its extension]\n"
               "  --output-dir DIR          write the outputs into DIR (made if missing),\n"
               "                            named after each input [beside each input]\n"
               "  --jobs N                  convert N pictures at once, sharing the\n"
               "                            processors [1]\n"
               "  --skip-existing           leave out pictures whose outputs are all there\n"
               "  --shard K/N               take every N-th picture from the K-th on\n"
               "                            (K from 0), for a task of a cluster job array\n"
               "  --rom FILE                character ROM image, read in the text modes and\n"
               "                            in auto mode [5788005.u33]\n"
               "  --mode MODE               text40, text80, 1bpp, 2bpp or auto (or 0 to 4)\n"
               "                            [1bpp]\n"
               "  --palette P               0 to 3, or 2/4/6, 10/12/14, 3/5/7, 11/13/15 [3]\n"
               "  --background C            0 to 15 or auto [15]\n"
               "  --char-height H           doubled or 1 to 8 [1]\n"
               "  --match on|off|auto       match, quantise only, or decide from the picture\n"
               "                            [auto]\n"
               "  --horizontal-diffusion X  error share carried along the line, 0 to 2 [1]\n"
               "  --vertical-diffusion X    error share carried down, 0 to 2 [1]\n"
               "  --search S                greedy, lookahead or refine: how the match\n"
               "                            chooses [greedy]\n"
               "  --lookahead K             positions the lookahead search scores together,\n"
               "                            1 to 4 [2]\n"
               "  --passes N                most sweeps of the refine search, 1 to 100 [4]\n"
               "  --objective O             what the refine search minimises: signal,\n"
               "                            perceptual or pixel [perceptual]\n"
               "  --new-cga                 the later card\n"
               "  --fix-primaries           correct the primaries\n"
               "  --hue DEG                 -180 to 180 [0]\n"
               "  --saturation X            0 to 4 [1]\n"
               "  --contrast X              0 to 4 [1]\n"
               "  --brightness X            -2 to 2 [0]\n"
               "  --auto-brightness         centre black and white on mid-grey\n"
               "  --auto-saturation         fit the most saturated colour to the range\n"
               "  --fix-black-white         contrast: black to white spans the full range\n"
               "  --no-clipping             contrast: the largest at which no colour clips\n"
               "                            (excludes --fix-black-white)\n"
               "  --fit MODE                auto, off, contain, cover or stretch: how a picture\n"
               "                            is brought to the frame; auto leaves pictures the\n"
               "                            card can scan as they are and contains larger\n"
               "                            ones [auto]\n"
               "  --size WxH                the frame, shown on a 4:3 screen [640x200]\n"
               "  --dos                     also write BASE_out.com, a DOS program that shows\n"
               "                            the picture on a CGA card, and BASE_out.bsv, its\n"
               "                            BSAVE image, where BASIC can show it\n"
               "  --threads N               threads for one picture's search, 1 to 1024\n"
               "                            [one per processor this process may use, shared\n"
               "                            out among the --jobs]\n"
               "  --json                    print the results as JSON, one line per picture\n"
               "  -q, --quiet               no progress bar, no list of outputs\n"
               "  --write-settings          also write BASE_out.json: every setting, the\n"
               "                            input's size and checksum, the command line\n"
               "  --settings FILE           start from the settings of FILE (such a file, or\n"
               "                            an object of some keys); options given win\n"
               "  --preset NAME             start from a preset (over --settings): photo,\n"
               "                            best, pixel-art or text\n"
               "  -h, --help                this text\n"
               "  --version                 the program's version\n"
               "\n"
               "Exit status: 0 success, 1 a conversion failed (the others are still done),\n"
               "2 usage error.\n");
}
