#include "app/batch/batch_options.h"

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

int parseMode(const std::string& option, const std::string& text) {
    int index = indexIn(text, {"text40", "text80", "1bpp", "2bpp", "auto"});
    if (index >= 0)
        return index;
    return integerIn(option, text, 0, 4, "one of text40, text80, 1bpp, 2bpp, auto or 0 to 4");
}

int parsePalette(const std::string& option, const std::string& text) {
    int index = indexIn(text, {"2/4/6", "10/12/14", "3/5/7", "11/13/15"});
    if (index >= 0)
        return index;
    return integerIn(option, text, 0, 3, "one of 0 to 3, 2/4/6, 10/12/14, 3/5/7 or 11/13/15");
}

int parseBackground(const std::string& option, const std::string& text) {
    if (text == "auto")
        return 16;
    return integerIn(option, text, 0, 15, "a colour 0 to 15 or auto");
}

int parseCharacterHeight(const std::string& option, const std::string& text) {
    if (text == "doubled")
        return 0;
    return integerIn(option, text, 1, 8, "doubled or a height 1 to 8");
}

BatchOptions::Match parseMatch(const std::string& option, const std::string& text) {
    switch (indexIn(text, {"auto", "on", "off"})) {
    case 0:
        return BatchOptions::Match::automatic;
    case 1:
        return BatchOptions::Match::on;
    case 2:
        return BatchOptions::Match::off;
    }
    badValue(option, text, "one of on, off or auto");
}

// A fraction 0 to 2 in the fixed point of the diffusion settings (256 = 1.0), truncated.
int parseDiffusion(const std::string& option, const std::string& text) {
    return static_cast<int>(numberIn(option, text, 0, 2) * 256);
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

} // namespace

BatchOptions parseBatchOptions(const std::vector<String>& arguments) {
    BatchOptions options;
    bool inputGiven = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i].toStdString();
        bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (inputGiven)
                throw UsageError(
                    String("unexpected argument \"" + argument + "\": give one input file"));
            options.input = arguments[i];
            inputGiven = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        // --name=value, --name value, -o value or -ovalue.
        std::string name = argument;
        std::string value;
        bool valueAttached = false;
        if (argument.compare(0, 2, "--") == 0) {
            size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                valueAttached = true;
            }
        } else if (argument.size() > 2) {
            name = argument.substr(0, 2);
            value = argument.substr(2);
            valueAttached = true;
        }
        auto takeValue = [&]() -> std::string {
            if (valueAttached)
                return value;
            if (i + 1 >= arguments.size())
                throw UsageError(String(name + " needs a value"));
            return arguments[++i].toStdString();
        };
        auto flag = [&](bool& field) {
            if (valueAttached)
                throw UsageError(String(name + " takes no value"));
            field = true;
        };

        if (name == "-h" || name == "--help") {
            if (valueAttached)
                throw UsageError(String(name + " takes no value"));
            options.action = BatchOptions::Action::help;
            return options;
        }
        if (name == "--version") {
            if (valueAttached)
                throw UsageError(String(name + " takes no value"));
            options.action = BatchOptions::Action::version;
            return options;
        }
        if (name == "-o" || name == "--output") {
            std::string base = takeValue();
            if (base.empty())
                throw UsageError(String(name + " needs a non-empty base name"));
            options.output = String(base);
        } else if (name == "--rom") {
            std::string rom = takeValue();
            if (rom.empty())
                throw UsageError(String(name + " needs a non-empty file name"));
            options.rom = String(rom);
        } else if (name == "--mode")
            options.mode = parseMode(name, takeValue());
        else if (name == "--palette")
            options.palette = parsePalette(name, takeValue());
        else if (name == "--background")
            options.background = parseBackground(name, takeValue());
        else if (name == "--char-height")
            options.characterHeight = parseCharacterHeight(name, takeValue());
        else if (name == "--match")
            options.match = parseMatch(name, takeValue());
        else if (name == "--horizontal-diffusion")
            options.horizontalDiffusion = parseDiffusion(name, takeValue());
        else if (name == "--vertical-diffusion")
            options.verticalDiffusion = parseDiffusion(name, takeValue());
        // The ranges of the main window's sliders.
        else if (name == "--hue")
            options.hue = numberIn(name, takeValue(), -180, 180);
        else if (name == "--saturation")
            options.saturation = numberIn(name, takeValue(), 0, 4);
        else if (name == "--contrast")
            options.contrast = numberIn(name, takeValue(), 0, 4);
        else if (name == "--brightness")
            options.brightness = numberIn(name, takeValue(), -2, 2);
        else if (name == "--new-cga")
            flag(options.newCGA);
        else if (name == "--fix-primaries")
            flag(options.fixPrimaries);
        else if (name == "--auto-brightness")
            flag(options.autoBrightness);
        else if (name == "--auto-saturation")
            flag(options.autoSaturation);
        else if (name == "--fix-black-white")
            flag(options.fixBlackWhite);
        else if (name == "--no-clipping")
            flag(options.noClipping);
        else if (name == "--fit")
            options.fit = parseFit(name, takeValue());
        else if (name == "--size")
            options.size = parseSize(name, takeValue());
        else if (name == "--json")
            flag(options.json);
        else if (name == "-q" || name == "--quiet")
            flag(options.quiet);
        else
            throw UsageError(String("unknown option " + name));
    }
    if (options.fixBlackWhite && options.noClipping)
        throw UsageError(String("--fix-black-white and --no-clipping exclude each other"));
    if (!inputGiven)
        throw UsageError(String("no input file given"));
    return options;
}

String batchVersion() {
    return String("torvane-batch " TORVANE_VERSION);
}

String batchUsage(const String& programName) {
    return "Usage: " + programName +
           String(
               " [options] INPUT.png\n"
               "Converts a picture to IBM CGA video memory data whose composite signal, on an\n"
               "NTSC television, looks like the picture. Writes BASE_out.png (the decoded\n"
               "picture), BASE_out.png.ntsc (the composite signal), BASE_out.dat (video\n"
               "memory), BASE_out.rgbi (the colour of every sample) and, when the match chose\n"
               "between CGA settings per row, BASE_out.palettes.\n"
               "\n"
               "INPUT may also be a JPEG, BMP, GIF (its first frame) or WebP picture.\n"
               "\n"
               "Options (defaults in brackets):\n"
               "  -o, --output BASE         base of the output names [the input name without\n"
               "                            its extension]\n"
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
               "  --json                    print the results as one JSON object\n"
               "  -q, --quiet               no progress bar, no list of outputs\n"
               "  -h, --help                this text\n"
               "  --version                 the program's version\n"
               "\n"
               "Exit status: 0 success, 1 the conversion failed, 2 usage error.\n");
}
