/*
 * Checks that a command line built from a set of options survives a real shell and parses back to
 * equal options. Each case goes through batchSettingsJSON, commandLineWords and commandLineText to
 * become one line of text. The system's shell then splits that line into words, and
 * parseBatchOptions turns the words into options that are compared with the ones the case began
 * with. The shell is reached through popen, so the code is compiled only where _WIN32 is not
 * defined.
 */
#include "app/batch/batch_options.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

#ifndef _WIN32
// The words the system's shell makes of a command line, read back from printf.
std::vector<String> shellWords(const std::string& line) {
    // printf takes the place of the program's name, so the shell does its quoting and expansion
    // without a conversion being run. printf repeats its format for each argument, and the NUL
    // after each word keeps spaces and tabs inside a word apart from the gaps between words.
    std::string command = "printf '%s\\0' " + line.substr(line.find(' ') + 1);
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<String> words;
    std::string word;
    // c is an int so that EOF stays distinct from a byte of 255.
    for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
        if (c == 0) {
            words.push_back(String(word));
            word.clear();
        } else {
            word += static_cast<char>(c);
        }
    }
    if (pipe != nullptr)
        pclose(pipe);
    return words;
}

// Every setting, of the window and of the batch program, comes back exactly through the shell
// and the parser.
TEST(RunCommandLine, EverySettingRoundTripsThroughTheShellAndTheParser) {
    using Mode = MatcherSettings::Mode;
    using Match = MatcherSettings::Match;
    // Case 0 keeps the defaults. The vector is not resized afterwards, so m and t can point into
    // it.
    std::vector<BatchOptions> cases(5);
    MatcherSettings* m = &cases[1].settings.matcher;
    TelevisionSettings* t = &cases[1].settings.television;
    m->mode = Mode::graphics2bpp;
    m->background = MatcherSettings::autoBackground;
    m->palette = 0;
    t->hue = 0.1 + 0.2; // not 0.3: the shortest form must keep every bit
    t->saturation = 1.0 / 3;
    t->contrast = 1.9999995231628418;
    t->brightness = -1e-7;
    m->horizontalDiffusion = 255;
    m->verticalDiffusion = 0;
    t->autoBrightness = true;
    t->autoContrastClip = true;
    cases[1].fit = FitMode::cover;
    cases[1].size = FrameSize{320, 200};
    m = &cases[2].settings.matcher;
    t = &cases[2].settings.television;
    m->mode = Mode::text40;
    m->characterHeight = MatcherSettings::doubledHeight;
    m->match = Match::off;
    t->newCGA = true;
    t->fixPrimaries = true;
    // The double next to -180: printed with fewer digits it would come back as -180.
    t->hue = -179.99999999999997;
    t->autoContrastMono = true;
    t->autoSaturation = true;
    cases[2].rom = String("/roms/it's a rom.u33");
    cases[3].settings.matcher.match = Match::on;
    cases[3].settings.matcher.horizontalDiffusion = MatcherSettings::largestShare;
    cases[3].output = String("out dir/pic");
    cases[4].settings.matcher.mode = Mode::automatic;
    cases[4].settings.matcher.characterHeight = 8;
    cases[4].settings.matcher.search = MatcherSettings::Search::refine;
    cases[4].settings.matcher.refinePasses = 9;
    cases[4].settings.matcher.refineObjective = MatcherSettings::Objective::signal;
    cases[4].dos = true;
    // One input per case, by index: a plain name, both kinds of quotes with spaces, a leading dash
    // that could pass for an option, characters the shell would expand, and a tab.
    const char* inputs[] = {"pic.png", "/a b/c'd \"e\".png", "-dash.png", "ünï $HOME `x`.png",
                            "tab\there.png"};
    for (size_t i = 0; i < cases.size(); ++i) {
        BatchOptions& options = cases[i];
        options.input = String(inputs[i]);
        std::vector<std::string> more;
        if (!options.output.empty())
            more = {"--output", options.output.toStdString()};
        std::string line = commandLineText(commandLineWords(
            "torvane-batch", batchSettingsJSON(options), more, options.input.toStdString()));
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("torvane-batch ", 0), 0u);
        BatchOptions back = parseBatchOptions(shellWords(line));
        ASSERT_EQ(back.inputs.size(), 1u);
        EXPECT_EQ(back.inputs[0], options.input);
        EXPECT_EQ(back.output, options.output);
        EXPECT_EQ(back.rom, options.rom);
        EXPECT_EQ(back.fit, options.fit);
        EXPECT_EQ(back.dos, options.dos);
        EXPECT_EQ(back.size.width, options.size.width);
        EXPECT_EQ(back.size.height, options.size.height);
        // Settings compare field by field with ==: the numbers bit for bit.
        EXPECT_TRUE(back.settings.matcher == options.settings.matcher);
        const TelevisionSettings& a = back.settings.television;
        const TelevisionSettings& b = options.settings.television;
        EXPECT_TRUE(a == b);
        // == takes 0.0 and -0.0 as equal; comparing the bytes tells them apart.
        EXPECT_EQ(std::memcmp(&a.hue, &b.hue, sizeof(double)), 0) << a.hue;
        EXPECT_EQ(std::memcmp(&a.brightness, &b.brightness, sizeof(double)), 0) << a.brightness;
    }
}

#endif

} // namespace
