/*
 * Checks that settings survive the trip through JSON, command-line words and files unchanged, and
 * that bad input is refused with a message naming its key or file. unusual supplies values at or
 * near the limits, and equality of whole Settings objects shows up a field lost on the way. The
 * expected command lines are written out in full, so a change to a default, an option name or the
 * option order must be made here too.
 */
#include "settings/settings_file.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Settings far from the defaults in every field, with doubles that print long.
Settings unusual() {
    Settings s;
    s.matcher.mode = MatcherSettings::Mode::graphics2bpp;
    s.matcher.palette = 1;
    s.matcher.background = MatcherSettings::autoBackground;
    s.matcher.characterHeight = MatcherSettings::doubledHeight;
    s.matcher.match = MatcherSettings::Match::on;
    // 511 / 256 is 1.99609375, which a double holds exactly, so it must come back as 511 and not
    // be cut to 510.
    s.matcher.horizontalDiffusion = 511;
    s.matcher.verticalDiffusion = 0;
    s.television.newCGA = true;
    s.television.fixPrimaries = true;
    // The nearest double to -180 on the inside of the range: it needs all 17 digits, and rounding
    // to fewer would give -180.
    s.television.hue = -179.99999999999997;
    s.television.saturation = 0.1;
    s.television.contrast = 1.0 / 3;
    s.television.brightness = -2;
    s.television.autoBrightness = true;
    s.television.autoSaturation = true;
    // autoContrastMono stays off because validation refuses the two together; text80 in the first
    // test covers it instead.
    s.television.autoContrastClip = true;
    s.matcher.search = MatcherSettings::Search::refine;
    s.matcher.lookaheadPositions = 3;
    s.matcher.refinePasses = 7;
    s.matcher.refineObjective = MatcherSettings::Objective::signal;
    return s;
}

// Each sample goes out and back twice, once as JSON text and once as option words turned into JSON
// again, and must equal itself both times.
TEST(SettingsFile, JSONAndTheCommandLineGiveTheSameSettingsBack) {
    Settings text80;
    text80.matcher.mode = MatcherSettings::Mode::text80;
    text80.matcher.characterHeight = 8;
    text80.matcher.background = 0;
    text80.television.autoContrastMono = true;
    text80.matcher.refineObjective = MatcherSettings::Objective::pixel;
    for (const Settings& settings : {Settings(), unusual(), text80}) {
        SCOPED_TRACE(settingsJSON(settings).dump());
        std::string text = settingsJSON(settings).dump(2);
        EXPECT_EQ(settingsFromJSON(nlohmann::json::parse(text)), settings);
        // The command line's values read back through JSON as the options would read them.
        std::vector<std::string> words = settingsArguments(settings);
        nlohmann::json fromWords = nlohmann::json::object();
        for (size_t i = 0; i < words.size(); ++i) {
            std::string key = words[i].substr(2);
            // A key followed by another "--" word, or by nothing, is a switch. A negative value
            // such as -2 has a single dash, so it is still taken as a value.
            bool isSwitch = i + 1 == words.size() || words[i + 1].rfind("--", 0) == 0;
            if (isSwitch) {
                fromWords[key] = true;
                continue;
            }
            // Words that are JSON numbers become numbers; others, such as text80 or 1bpp, fail to
            // parse and stay strings. A saturation of 1.0 arrives here as the integer 1, which
            // numberIn accepts.
            nlohmann::json value = nlohmann::json::parse(words[++i], nullptr, false);
            fromWords[key] = value.is_discarded() ? nlohmann::json(words[i]) : value;
        }
        // Switches that are off left no word, so this also relies on settingsFromJSON starting
        // from defaults in which they are off.
        EXPECT_EQ(settingsFromJSON(fromWords), settings);
    }
    EXPECT_EQ(commandLineText(settingsArguments(Settings())),
              "--mode 1bpp --palette 3 --background 15 --char-height 1 --match auto "
              "--horizontal-diffusion 1 --vertical-diffusion 1 --hue 0 --saturation 1 "
              "--contrast 1 --brightness 0 --search greedy --lookahead 2 --passes 4 "
              "--objective perceptual");
    EXPECT_NE(commandLineText(settingsArguments(unusual())).find("--hue -179.99999999999997"),
              std::string::npos);
}

TEST(SettingsFile, APartialObjectChangesOnlyItsKeys) {
    Settings start = unusual();
    Settings changed = settingsFromJSON(
        nlohmann::json::parse(R"({"mode": "text40", "hue": 5, "program": "ignored"})"), start);
    EXPECT_EQ(changed.matcher.mode, MatcherSettings::Mode::text40);
    EXPECT_EQ(changed.television.hue, 5);
    // With the two changed fields put back, one comparison covers all the others, and the unknown
    // key "program" must have left no trace.
    changed.matcher.mode = start.matcher.mode;
    changed.television.hue = start.television.hue;
    EXPECT_EQ(changed, start);
}

TEST(SettingsFile, BadValuesNameTheKey) {
    struct Case {
        const char* json;
        // Text that the message must contain: the key in its quotes, as badSetting writes it.
        const char* named;
    } cases[] = {
        {R"({"mode": "1bp"})", "\"mode\""},
        {R"({"mode": 2})", "\"mode\""},
        {R"({"palette": 4})", "\"palette\""},
        {R"({"palette": 1.5})", "\"palette\""},
        {R"({"background": "none"})", "\"background\""},
        {R"({"char-height": 9})", "\"char-height\""},
        {R"({"match": true})", "\"match\""},
        {R"({"horizontal-diffusion": 2.5})", "\"horizontal-diffusion\""},
        {R"({"hue": "10"})", "\"hue\""},
        {R"({"saturation": -1})", "\"saturation\""},
        {R"({"new-cga": 1})", "\"new-cga\""},
        {R"({"search": "best"})", "\"search\""},
        {R"({"passes": 0})", "\"passes\""},
        {R"({"fix-black-white": true, "no-clipping": true})", ""},
    };
    // The cases mix wrong types, unknown names and numbers outside the range, such as palette 4
    // where 3 is the highest. In the last one each key is good by itself and only the final
    // validation refuses the pair.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            settingsFromJSON(nlohmann::json::parse(c.json));
            // Reached only if nothing was thrown; without it a bad value that is accepted would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& error) {
            EXPECT_NE(error.message().toStdString().find(c.named), std::string::npos)
                << error.message().toStdString();
        }
    }
}

// The quoting rules are chosen at compile time, so each platform tests its own expected lines;
// words that need no quotes look the same on both.
TEST(SettingsFile, QuotingForTheShell) {
    struct Case {
        std::vector<std::string> words;
        const char* line;
    } cases[] = {
        {{"torvane-batch", "--mode", "2bpp", "dir/pic.png"},
         "torvane-batch --mode 2bpp dir/pic.png"},
#ifdef _WIN32
        // Backslashes double only before a quote, the closing one included.
        {{"a b", "say \"hi\"", ""}, "\"a b\" \"say \\\"hi\\\"\" \"\""},
        {{"C:\\my dir\\", "C:\\a b\\c"}, "\"C:\\my dir\\\\\" \"C:\\a b\\c\""},
        {{"back\\\"quote", "C:\\dir\\pic.png"}, "\"back\\\\\\\"quote\" C:\\dir\\pic.png"},
#else
        {{"a b", "it's", ""}, "'a b' 'it'\\''s' ''"},
        {{"$HOME", "x;y"}, "'$HOME' 'x;y'"},
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandLineText(c.words), c.line);
    // The whole command: plain words stay unquoted, an input like an option follows "--".
    EXPECT_EQ(settingsCommandLine(Settings(), "samples/pic.png"),
              "torvane-batch --mode 1bpp --palette 3 --background 15 --char-height 1 --match auto "
              "--horizontal-diffusion 1 --vertical-diffusion 1 --hue 0 --saturation 1 --contrast 1 "
              "--brightness 0 --search greedy --lookahead 2 --passes 4 --objective perceptual "
              "samples/pic.png");
    std::string dashed = settingsCommandLine(Settings(), "-x.png", "my tools/torvane-batch");
    // The space in the program's path forces quotes, which differ between platforms, so the
    // expected start is built with commandLineText instead of being spelled out.
    EXPECT_EQ(dashed.rfind(commandLineText({"my tools/torvane-batch"}) + " --mode 1bpp ", 0), 0u)
        << dashed;
    // The last 10 characters are exactly " -- -x.png", separator included.
    EXPECT_EQ(dashed.substr(dashed.size() - 10), " -- -x.png") << dashed;
}

TEST(SettingsFile, FilesRoundTripAndNameThemselvesInErrors) {
    // A random number in the folder's name keeps test runs at the same time from sharing files.
    std::random_device random;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("settings-file-test-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    String name((folder / "state_out.json").string());
    // The extra member sits beside "settings", so reading the file back must ignore it.
    writeSettingsFile(name, unusual(), {{"program", "torvane"}});
    EXPECT_EQ(readSettingsFile(name), unusual());
    // A hand-written preset: only some keys, at the top level.
    std::ofstream(folder / "preset.json") << R"({"mode": "auto", "no-clipping": true})";
    Settings preset = readSettingsFile(String((folder / "preset.json").string()));
    EXPECT_EQ(preset.matcher.mode, MatcherSettings::Mode::automatic);
    EXPECT_TRUE(preset.television.autoContrastClip);
    std::ofstream(folder / "broken.json") << "{\"mode\": ";
    // One file stops in the middle of its JSON and the other was not created, so both the parsing
    // and the opening error are tried.
    for (const char* file : {"broken.json", "absent.json"}) {
        SCOPED_TRACE(file);
        try {
            readSettingsFile(String((folder / file).string()));
            ADD_FAILURE() << "read";
        } catch (const Exception& error) {
            EXPECT_NE(error.message().toStdString().find(file), std::string::npos);
        }
    }
    // A save that fails leaves the earlier file as it was and no temporary file beside it.
    std::filesystem::create_directories(folder / "taken_out.json" / "inside");
    try {
        writeSettingsFile(String((folder / "taken_out.json").string()), unusual());
        ADD_FAILURE() << "written over a folder";
    } catch (const Exception& error) {
        EXPECT_NE(error.message().toStdString().find("taken_out.json"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken_out.json" / "inside"));
    EXPECT_EQ(readSettingsFile(name), unusual());
    // Counts regular files only, so the folder taken_out.json is left out; a temporary file left
    // by the failed save would make it four.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3); // state_out.json, preset.json, broken.json
    std::filesystem::remove_all(folder);
}

} // namespace
