/*
 * Checks how torvane-batch command lines become a BatchOptions. A test writes the command line as
 * a single string, which is cut at its spaces and handed to parseBatchOptions; it then compares
 * the fields of the result or looks into the text of the UsageError. The tests share no state,
 * since a parse starts from fresh options. Accepted values and refused ones sit in separate tests,
 * so a change to the range of an option usually touches both the value tests and the tables of
 * errors.
 */
#include "app/batch/batch_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Cuts at single spaces and knows no quoting, so an argument with a space inside cannot be written
// here. Two spaces in a row give an empty argument between them, a space at the end gives none,
// and an empty line gives an empty vector.
std::vector<String> split(const std::string& line) {
    std::vector<String> arguments;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        // The last argument has no space after it. With end left at npos, the step to end + 1
        // would wrap round to 0 and the loop would start over without end.
        if (end == std::string::npos)
            end = line.size();
        arguments.push_back(String(line.substr(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

// A UsageError passes straight through to the caller, so a test that expects the line to parse
// fails when it doesn't.
BatchOptions parse(const std::string& line) {
    return parseBatchOptions(split(line));
}

// The message of the usage error the line raises, or "" when it parses.
std::string usageError(const std::string& line) {
    // Only UsageError is caught. Another exception leaves this helper and fails the test instead
    // of passing for a usage message.
    try {
        parse(line);
    } catch (const UsageError& error) {
        return error.message().toStdString();
    }
    return "";
}

TEST(BatchOptions, DefaultsAreTheMainWindowsDefaults) {
    // A picture has to be named even to see the defaults, because a line without an input is a
    // usage error.
    BatchOptions options = parse("pic.png");
    EXPECT_EQ(options.action, BatchOptions::Action::convert);
    EXPECT_EQ(options.input.toStdString(), "pic.png");
    EXPECT_TRUE(options.output.empty());
    EXPECT_EQ(options.rom.toStdString(), "5788005.u33");
    EXPECT_EQ(options.settings.matcher.mode, MatcherSettings::Mode::graphics1bpp);
    EXPECT_EQ(options.settings.matcher.palette, 3);
    EXPECT_EQ(options.settings.matcher.background, 15);
    EXPECT_EQ(options.settings.matcher.characterHeight, 1);
    EXPECT_EQ(options.settings.matcher.match, MatcherSettings::Match::automatic);
    // Diffusion is held in 256ths: 256 here is 1.0 on the command line, as 0.5 gives 128 in
    // NumbersAndFlags.
    EXPECT_EQ(options.settings.matcher.horizontalDiffusion, 256);
    EXPECT_EQ(options.settings.matcher.verticalDiffusion, 256);
    EXPECT_FALSE(options.settings.television.newCGA || options.settings.television.fixPrimaries ||
                 options.settings.television.autoBrightness ||
                 options.settings.television.autoSaturation ||
                 options.settings.television.autoContrastMono ||
                 options.settings.television.autoContrastClip || options.json || options.quiet);
    EXPECT_EQ(options.settings.television.hue, 0);
    EXPECT_EQ(options.settings.television.saturation, 1);
    EXPECT_EQ(options.settings.television.contrast, 1);
    EXPECT_EQ(options.settings.television.brightness, 0);
}

TEST(BatchOptions, ChoicesByNameAndByIndex) {
    // A row lists the four matcher values expected after its line, including those the line
    // doesn't mention, so an option that disturbed another setting would fail too. The untouched
    // values are the defaults 2, 3, 15 and 1.
    struct Case {
        const char* line;
        // Two stored values can be asked for only by name: auto is background 16 and doubled is
        // character height 0, while the typed numbers 16 and 0 are refused in
        // UsageErrorsNameTheOption.
        int mode, palette, background, characterHeight;
    } cases[] = {
        {"--mode text40 p", 0, 3, 15, 1},
        {"--mode text80 p", 1, 3, 15, 1},
        {"--mode 1bpp p", 2, 3, 15, 1},
        {"--mode 2bpp p", 3, 3, 15, 1},
        {"--mode auto p", 4, 3, 15, 1},
        {"--mode 0 p", 0, 3, 15, 1},
        {"--mode=4 p", 4, 3, 15, 1},
        {"--palette 2/4/6 p", 2, 0, 15, 1},
        {"--palette 10/12/14 p", 2, 1, 15, 1},
        {"--palette 3/5/7 p", 2, 2, 15, 1},
        {"--palette 11/13/15 p", 2, 3, 15, 1},
        {"--palette 1 p", 2, 1, 15, 1},
        {"--background 0 p", 2, 3, 0, 1},
        {"--background auto p", 2, 3, 16, 1},
        {"--char-height doubled p", 2, 3, 15, 0},
        {"--char-height 8 p", 2, 3, 15, 8},
        {"p --char-height=2", 2, 3, 15, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        BatchOptions options = parse(c.line);
        // The table fixes the numbers behind the enumerators, for example 2 for 1bpp, so
        // reordering Mode fails here.
        EXPECT_EQ(static_cast<int>(options.settings.matcher.mode), c.mode);
        EXPECT_EQ(options.settings.matcher.palette, c.palette);
        EXPECT_EQ(options.settings.matcher.background, c.background);
        EXPECT_EQ(options.settings.matcher.characterHeight, c.characterHeight);
        // Holds for an option placed after the picture as well, as in "p --char-height=2".
        EXPECT_EQ(options.input.toStdString(), "p");
    }
}

TEST(BatchOptions, NumbersAndFlags) {
    // Mixes "--name value" with "--name=value" and long options with short ones. The values -30.5
    // and -2 begin with '-' and must still be taken as values, not as options.
    BatchOptions options =
        parse("--hue -30.5 --saturation 4 --contrast=0 --brightness -2 --horizontal-diffusion 0.5 "
              "--vertical-diffusion 1.999 --new-cga --fix-primaries --auto-brightness "
              "--auto-saturation --no-clipping --json -q --match off -o out/base --rom my.rom "
              "in.png");
    // Exact comparison is fine here, as -30.5 has an exact binary form.
    EXPECT_EQ(options.settings.television.hue, -30.5);
    // 4 is accepted while 4.5 is refused below; likewise contrast 0 is accepted and -1 refused.
    EXPECT_EQ(options.settings.television.saturation, 4);
    EXPECT_EQ(options.settings.television.contrast, 0);
    EXPECT_EQ(options.settings.television.brightness, -2);
    EXPECT_EQ(options.settings.matcher.horizontalDiffusion, 128);
    EXPECT_EQ(options.settings.matcher.verticalDiffusion, 511); // 1.999 x 256 = 511.744, truncated
    // autoContrastClip is the setting that --no-clipping turns on.
    EXPECT_TRUE(options.settings.television.newCGA && options.settings.television.fixPrimaries &&
                options.settings.television.autoBrightness &&
                options.settings.television.autoSaturation &&
                options.settings.television.autoContrastClip && options.json && options.quiet);
    EXPECT_FALSE(options.settings.television.autoContrastMono);
    EXPECT_EQ(options.settings.matcher.match, MatcherSettings::Match::off);
    EXPECT_EQ(options.output.toStdString(), "out/base");
    EXPECT_EQ(options.rom.toStdString(), "my.rom");
    EXPECT_EQ(options.input.toStdString(), "in.png");

    EXPECT_EQ(parse("--match on p").settings.matcher.match, MatcherSettings::Match::on);
    EXPECT_EQ(parse("--match auto p").settings.matcher.match, MatcherSettings::Match::automatic);
    // The value of a short option may follow its letter without a space.
    EXPECT_EQ(parse("-oshort p").output.toStdString(), "short");
    // The top of the range is included: 2 x 256 = 512, while 2.01 is a usage error.
    EXPECT_EQ(parse("--horizontal-diffusion 2 p").settings.matcher.horizontalDiffusion, 512);
    // 0 is what an absent --threads leaves, and it cannot be typed: "--threads 0" is refused.
    EXPECT_EQ(parse("p").threads, 0);
    EXPECT_EQ(parse("--threads 1 p").threads, 1);
    EXPECT_EQ(parse("--threads=1024 p").threads, 1024);
    // After "--" a name starting with '-' is the input.
    EXPECT_EQ(parse("-- -odd.png").input.toStdString(), "-odd.png");
    // A lone "-" is a file name, not an option.
    EXPECT_EQ(parse("-").input.toStdString(), "-");
    // Behind "--" even --help is a file name, so it doesn't end the parse.
    EXPECT_EQ(parse("-- --help").input.toStdString(), "--help");
    // Brackets are part of a name, not a list.
    EXPECT_EQ(parse("[a,b]").input.toStdString(), "[a,b]");
    EXPECT_EQ(parse("-o [x] p").output.toStdString(), "[x]");
}

TEST(BatchOptions, ManyPictures) {
    // Options may stand between the pictures, and the inputs keep their order on the line.
    BatchOptions options = parse("a.png --jobs 4 dir --output-dir out --skip-existing --shard 2/3 "
                                 "-- -b.png");
    // An ASSERT, not an EXPECT: with fewer inputs the indexing below would read past the end of
    // the vector.
    ASSERT_EQ(options.inputs.size(), 3u);
    EXPECT_EQ(options.inputs[0].toStdString(), "a.png");
    EXPECT_EQ(options.inputs[1].toStdString(), "dir");
    EXPECT_EQ(options.inputs[2].toStdString(), "-b.png");
    // With several inputs, input holds the first of them until a run sets it for each picture.
    EXPECT_EQ(options.input.toStdString(), "a.png");
    EXPECT_EQ(options.jobs, 4);
    EXPECT_EQ(options.outputDirectory.toStdString(), "out");
    EXPECT_TRUE(options.skipExisting);
    // Shards count from 0, so 2/3 is the last of three and 2/2 is refused.
    EXPECT_EQ(options.shardIndex, 2);
    EXPECT_EQ(options.shardCount, 3);

    BatchOptions defaults = parse("p");
    EXPECT_EQ(defaults.jobs, 1);
    EXPECT_EQ(defaults.shardIndex, 0);
    EXPECT_EQ(defaults.shardCount, 1);
    EXPECT_FALSE(defaults.skipExisting);
    EXPECT_TRUE(defaults.outputDirectory.empty());
    EXPECT_EQ(parse("--shard 0/1 p").shardCount, 1);
}

TEST(BatchOptions, HelpAndVersionWinOverTheRest) {
    // Help and version need no picture, unlike a conversion.
    EXPECT_EQ(parse("-h").action, BatchOptions::Action::help);
    // The parse stops at --help, so the bad mode after it is never looked at.
    EXPECT_EQ(parse("--help --mode bogus").action, BatchOptions::Action::help);
    EXPECT_EQ(parse("--version").action, BatchOptions::Action::version);
    // An error before them still counts.
    EXPECT_NE(usageError("--mode bogus --help"), "");
}

TEST(BatchOptions, UsageErrorsNameTheOption) {
    struct Case {
        const char* line;
        // Usually the option at fault, but "-o x a.png b.png" must point to --output-dir, the
        // option to use for several pictures.
        const char* named; // must appear in the message
    } cases[] = {
        {"--mode text20 p", "--mode"},
        {"--mode 5 p", "--mode"},
        {"--mode -1 p", "--mode"},
        {"--palette 4 p", "--palette"},
        {"--palette 2/4 p", "--palette"},
        {"--background 16 p", "--background"},
        {"--background -1 p", "--background"},
        {"--background 1x p", "--background"},
        {"--char-height 0 p", "--char-height"},
        {"--char-height 9 p", "--char-height"},
        {"--match maybe p", "--match"},
        {"--horizontal-diffusion 2.01 p", "--horizontal-diffusion"},
        {"--vertical-diffusion -0.1 p", "--vertical-diffusion"},
        {"--vertical-diffusion nan p", "--vertical-diffusion"},
        {"--hue 181 p", "--hue"},
        {"--hue inf p", "--hue"},
        {"--saturation 4.5 p", "--saturation"},
        {"--contrast -1 p", "--contrast"},
        {"--brightness 2.5 p", "--brightness"},
        {"--brightness 1,5 p", "--brightness"},
        {"--brightness= p", "--brightness"},
        {"p --mode", "--mode"},
        {"p -o", "-o"},
        {"--rom= p", "--rom"},
        {"--json=yes p", "--json"},
        {"--json= p", "--json"},
        {"--bogus --help", "--bogus"},
        {"-qq p", "-q"},
        {"--bogus p", "--bogus"},
        {"--threads 0 p", "--threads"},
        {"--threads 1025 p", "--threads"},
        {"--threads two p", "--threads"},
        {"-x p", "-x"},
        {"--fix-black-white --no-clipping p", "--no-clipping"},
        {"--output-dir= p", "--output-dir"},
        {"--jobs 0 p", "--jobs"},
        {"--jobs 1025 p", "--jobs"},
        {"--jobs two p", "--jobs"},
        {"--shard 2/2 p", "--shard"},
        {"--shard -1/2 p", "--shard"},
        {"--shard 0/0 p", "--shard"},
        {"--shard 1 p", "--shard"},
        {"--shard 1/2/3 p", "--shard"},
        {"--shard /2 p", "--shard"},
        {"--skip-existing=yes p", "--skip-existing"},
        {"-o x a.png b.png", "--output-dir"},
        {"-o x --output-dir d p", "exclude"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string message = usageError(c.line);
        // A line that parses by mistake gives an empty message, in which nothing is found, so it
        // fails here too.
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
    }
    // The empty line becomes no arguments at all.
    EXPECT_EQ(usageError(""), "no input file given");
    EXPECT_EQ(usageError("--json"), "no input file given");
}

TEST(BatchOptions, UsageListsEveryOption) {
    std::string usage = batchUsage(String("torvane-batch")).toStdString();
    // rfind from position 0 can match only at the very start, so this tests how the text begins.
    EXPECT_EQ(usage.rfind("Usage: torvane-batch [options] INPUT...\n", 0), 0u);
    for (const char* option : {"--output",
                               "--output-dir",
                               "--jobs",
                               "--skip-existing",
                               "--shard",
                               "--rom",
                               "--mode",
                               "--palette",
                               "--background",
                               "--char-height",
                               "--match",
                               "--horizontal-diffusion",
                               "--vertical-diffusion",
                               "--new-cga",
                               "--fix-primaries",
                               "--hue",
                               "--threads",
                               "--saturation",
                               "--contrast",
                               "--brightness",
                               "--auto-brightness",
                               "--auto-saturation",
                               "--fix-black-white",
                               "--no-clipping",
                               "--fit",
                               "--size",
                               "--json",
                               "--quiet",
                               "--help",
                               "--version"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(usage.find(option), std::string::npos);
    }
    // Only the name and the space are fixed, so a new version number doesn't break the test.
    EXPECT_EQ(batchVersion().toStdString().rfind("torvane-batch ", 0), 0u);
}

} // namespace

TEST(BatchOptions, SearchSettings) {
    BatchOptions defaults = parse("p");
    using Search = MatcherSettings::Search;
    // Refers into defaults, which must therefore stay unchanged while d is in use.
    const MatcherSettings& d = defaults.settings.matcher;
    EXPECT_EQ(d.search, Search::greedy);
    EXPECT_EQ(d.lookaheadPositions, 2);
    EXPECT_EQ(d.refinePasses, 4);
    EXPECT_EQ(d.refineObjective, MatcherSettings::Objective::perceptual);
    BatchOptions options = parse("--search refine --passes 7 --objective signal p");
    EXPECT_EQ(options.settings.matcher.search, Search::refine);
    EXPECT_EQ(options.settings.matcher.refinePasses, 7);
    EXPECT_EQ(options.settings.matcher.refineObjective, MatcherSettings::Objective::signal);
    // Replaces the whole options, so nothing from the line before carries over.
    options = parse("--objective pixel p");
    EXPECT_EQ(options.settings.matcher.refineObjective, MatcherSettings::Objective::pixel);
    options = parse("--search=lookahead --lookahead 3 p");
    EXPECT_EQ(options.settings.matcher.search, Search::lookahead);
    EXPECT_EQ(options.settings.matcher.lookaheadPositions, 3);
    // The numbers lie just outside what is accepted: a lookahead of 0 or 5, and 0 or 101 passes.
    for (const char* line : {"--search best p", "--lookahead 0 p", "--lookahead 5 p",
                             "--passes 0 p", "--passes 101 p", "--objective lab p"}) {
        SCOPED_TRACE(line);
        std::string message = usageError(line);
        // The option is the text before the first space: "--lookahead 0 p" gives "--lookahead". A
        // line added here must therefore start with its option and put a space before the value.
        std::string option = std::string(line).substr(0, std::string(line).find(' '));
        EXPECT_NE(message.find(option), std::string::npos) << message;
    }
}
