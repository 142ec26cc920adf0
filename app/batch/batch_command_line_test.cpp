/*
 * Checks the generated command line by sending it through a real shell and then the option parser,
 * and comparing the result with the options it came from. The shell's printf stands in for the
 * program, so quoting is judged by the shell itself and not by a second copy of the rules. A
 * further test pins the exact text for default options. All of it is compiled only off Windows, as
 * it relies on popen and POSIX quoting.
 */
#include "app/batch/batch_command_line.h"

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
    // Cuts the program name at the first space, so that name must not contain one. printf repeats
    // its format for each argument and ends each with a NUL, a byte no argument can hold, so tabs
    // and spaces inside words survive.
    std::string command = "printf '%s\\0' " + line.substr(line.find(' ') + 1);
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<String> words;
    std::string word;
    // An int keeps EOF apart from byte 255. EXPECT_NE doesn't stop the test, so a null pipe has to
    // be skipped here and at pclose.
    for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
        // A word is stored at its terminator, so an empty argument still counts as a word.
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

// Every setting that the window can reach comes back exactly through the shell and the parser.
TEST(BatchCommandLine, EverySettingRoundTripsThroughTheShellAndTheParser) {
    // The first case keeps the defaults. Each case is paired with the input of the same index, so
    // both lists need the same length.
    std::vector<BatchOptions> cases(5);
    cases[1].mode = 3;
    cases[1].background = 16;
    cases[1].palette = 0;
    cases[1].hue = 0.1 + 0.2; // not 0.3: the shortest form must keep every bit
    cases[1].saturation = 1.0 / 3;
    cases[1].contrast = 1.9999995231628418;
    // Printed with a leading minus and an exponent, which the parser must accept as a value and
    // not as an option.
    cases[1].brightness = -1e-7;
    cases[1].horizontalDiffusion = 255;
    cases[1].verticalDiffusion = 0;
    cases[1].autoBrightness = true;
    cases[1].noClipping = true;
    cases[2].mode = 0;
    cases[2].characterHeight = 0;
    cases[2].match = BatchOptions::Match::off;
    cases[2].newCGA = true;
    cases[2].fixPrimaries = true;
    // Just inside the parser's lower limit of -180, so rounding while printing would change the
    // value.
    cases[2].hue = -179.99999999999997;
    cases[2].fixBlackWhite = true;
    cases[2].autoSaturation = true;
    cases[2].rom = String("/roms/it's a rom.u33");
    cases[3].match = BatchOptions::Match::on;
    // Prints as 2, the top of the range the parser accepts for diffusion.
    cases[3].horizontalDiffusion = 512;
    cases[3].output = String("out dir/pic");
    cases[4].mode = 4;
    cases[4].characterHeight = 8;
    // Names that break careless quoting: spaces, both kinds of quote, a leading dash that needs
    // "--", text the shell would expand, bytes outside ASCII and a tab.
    const char* inputs[] = {"pic.png", "/a b/c'd \"e\".png", "-dash.png", "ünï $HOME `x`.png",
                            "tab\there.png"};
    for (size_t i = 0; i < cases.size(); ++i) {
        BatchOptions& options = cases[i];
        options.input = String(inputs[i]);
        std::string line = batchCommandLine(String("torvane-batch"), options).toStdString();
        SCOPED_TRACE(line);
        // Searching backwards from position 0 can match only at the start, which confirms the
        // prefix that shellWords cuts off.
        EXPECT_EQ(line.rfind("torvane-batch ", 0), 0u);
        BatchOptions back = parseBatchOptions(shellWords(line));
        EXPECT_EQ(back.input, options.input);
        EXPECT_EQ(back.output, options.output);
        EXPECT_EQ(back.rom, options.rom);
        EXPECT_EQ(back.mode, options.mode);
        EXPECT_EQ(back.palette, options.palette);
        EXPECT_EQ(back.background, options.background);
        EXPECT_EQ(back.characterHeight, options.characterHeight);
        EXPECT_EQ(back.match, options.match);
        EXPECT_EQ(back.horizontalDiffusion, options.horizontalDiffusion);
        EXPECT_EQ(back.verticalDiffusion, options.verticalDiffusion);
        EXPECT_EQ(back.newCGA, options.newCGA);
        EXPECT_EQ(back.fixPrimaries, options.fixPrimaries);
        // Bit for bit, not within a tolerance.
        EXPECT_EQ(std::memcmp(&back.hue, &options.hue, sizeof(double)), 0) << back.hue;
        // Comparing bytes also tells -0.0 from 0.0, which == treats as equal.
        EXPECT_EQ(std::memcmp(&back.saturation, &options.saturation, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&back.contrast, &options.contrast, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&back.brightness, &options.brightness, sizeof(double)), 0);
        EXPECT_EQ(back.autoBrightness, options.autoBrightness);
        EXPECT_EQ(back.autoSaturation, options.autoSaturation);
        EXPECT_EQ(back.fixBlackWhite, options.fixBlackWhite);
        EXPECT_EQ(back.noClipping, options.noClipping);
    }
}

// Pins the order and spelling as well: valued settings appear even at their defaults, while
// switches that are off and a default fit, size and ROM do not.
TEST(BatchCommandLine, PlainWordsStayUnquoted) {
    BatchOptions options;
    options.input = String("samples/pic.png");
    EXPECT_EQ(batchCommandLine(String("torvane-batch"), options).toStdString(),
              "torvane-batch --mode 1bpp --palette 3 --background 15 --char-height 1 --match auto "
              "--horizontal-diffusion 1 --vertical-diffusion 1 --hue 0 --saturation 1 --contrast 1 "
              "--brightness 0 samples/pic.png");
}
#endif

} // namespace
