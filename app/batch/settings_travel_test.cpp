// Settings that travel with the outputs: --write-settings, --settings FILE and --preset, end to
// end through the torvane-batch executable.
#include "app/batch/torvane_batch_fixture.h"

#include <zlib.h>

namespace {

using namespace torvane_batch_test;

class SettingsTravel : public TorvaneBatch {
protected:
    // The outputs of base other than the settings file, by suffix, with their bytes.
    std::map<std::string, std::string> outputs(const std::string& base) const {
        // Files that do not exist are left out of the map, so comparing two maps checks which
        // outputs were written as well as their bytes.
        std::map<std::string, std::string> files;
        for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi",
                                   "_out.palettes", "_out.com", "_out.bsv"}) {
            if (exists(base + suffix))
                files[suffix] = readText(folder / (base + suffix));
        }
        return files;
    }
    nlohmann::json settingsOf(const std::string& base) const {
        return nlohmann::json::parse(readText(folder / (base + "_out.json")));
    }
};

// Each case converts the picture three times: with the options spelled out, with only the settings
// file, and with the command line stored in that file. All three must give the same bytes.
TEST_F(SettingsTravel, WrittenSettingsGiveTheSameOutputsBack) {
    addSample("reef_320x200.png", "pic.png", 64, 12);
    // The cases differ in mode, and a value such as 1.3333333333333333 would change if the file
    // kept fewer digits.
    const char* cases[] = {
        "--mode 2bpp --background auto --hue 12.3 --horizontal-diffusion 0.7 --auto-saturation",
        "--mode text40 --char-height 3 --new-cga --saturation 0.1 --no-clipping --palette 2",
        "--mode auto --char-height 2 --match on --contrast 1.3333333333333333 --brightness -0.25",
        "--mode 1bpp --background 9 --fix-primaries --fix-black-white --vertical-diffusion 0 "
        "--search refine --passes 2 --objective signal",
    };
    int n = 0;
    for (const char* options : cases) {
        SCOPED_TRACE(options);
        // Each case has its own base names, first0 and again0, then first1 and again1, so outputs
        // left by one case cannot stand in for those of another.
        std::string first = "first" + std::to_string(n), again = "again" + std::to_string(n);
        ++n;
        Outcome written =
            run(std::string(options) + " -q --write-settings -o " + first + " pic.png");
        ASSERT_EQ(written.status, 0) << written.error;
        ASSERT_TRUE(exists(first + "_out.json"));
        // None of the case's options are repeated here, so whatever differs from the defaults has
        // to come from the file.
        Outcome read = run("-q --settings " + first + "_out.json -o " + again + " pic.png");
        ASSERT_EQ(read.status, 0) << read.error;
        EXPECT_EQ(outputs(again), outputs(first));
        // Two empty maps would also compare equal, so this makes sure that there was something to
        // compare.
        EXPECT_FALSE(outputs(first).empty());

        // The command line in the file converts the picture again to the same outputs.
        nlohmann::json settings = settingsOf(first);
        std::string line = settings["commandLine"].get<std::string>();
        ASSERT_EQ(line.rfind("torvane-batch ", 0), 0u) << line;
        // The stored line names the same base as the first run. Running it in another directory
        // keeps it from overwriting the files it is compared with.
        fs::create_directories(folder / "elsewhere");
        fs::copy_file(folder / "pic.png", folder / "elsewhere" / "pic.png",
                      fs::copy_options::overwrite_existing);
        // The settings name the ROM by a relative path, so it has to be found from the new working
        // directory too.
        fs::copy_file(folder / "5788005.u33", folder / "elsewhere" / "5788005.u33",
                      fs::copy_options::overwrite_existing);
        // The first 14 characters, the program's name and a space, give way to the path of the
        // executable under test. The rest goes to the shell as it stands, because the line already
        // carries its own quoting.
        std::string command = "cd '" + (folder / "elsewhere").string() +
                              "' && '" TORVANE_BATCH "' -q " +
                              line.substr(std::string("torvane-batch ").size());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::map<std::string, std::string> fromLine;
        for (const auto& [suffix, bytes] : outputs(first))
            fromLine[suffix] = readText(folder / "elsewhere" / (first + suffix));
        EXPECT_EQ(fromLine, outputs(first));
    }
}

TEST_F(SettingsTravel, TheFileNamesTheProgramAndTheInput) {
    addSample("reef_320x200.png", "pic.png", 32, 4);
    ASSERT_EQ(run("-q --write-settings pic.png").status, 0);
    nlohmann::json json = settingsOf("pic");
    std::string picture = readText(folder / "pic.png");
    // The checksum is worked out here over the whole file in one call, and must equal the one the
    // program stored.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(picture.data()),
                      static_cast<uInt>(picture.size()));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
    // Only the start is compared, so a new version number does not break the test.
    EXPECT_EQ(json["program"].get<std::string>().rfind("torvane-batch ", 0), 0u);
    EXPECT_EQ(json["input"]["name"], "pic.png");
    EXPECT_EQ(json["input"]["size"], picture.size());
    EXPECT_EQ(json["input"]["crc32"], hex);
    // The run gave no mode, so this is the default: the file holds settings that were not given as
    // well.
    EXPECT_EQ(json["settings"]["mode"], "1bpp");
    EXPECT_EQ(json["settings"]["rom"], "5788005.u33");
    // Listed with the other outputs, and wanted by --skip-existing.
    Outcome listed = run("--write-settings pic.png");
    EXPECT_NE(listed.output.find("Wrote pic_out.json\n"), std::string::npos) << listed.output;
    // With only the settings file gone, the picture must count as unfinished and be converted
    // again, although its other outputs are still there.
    fs::remove(folder / "pic_out.json");
    Outcome resumed = run("--write-settings --skip-existing pic.png");
    EXPECT_NE(resumed.output.find("Wrote pic_out.json"), std::string::npos) << resumed.output;
}

// Three sources overlap on purpose: the file and the preset disagree on the mode, and the file and
// the command line on the hue, so each value shows which source won.
TEST_F(SettingsTravel, CommandLineWinsOverPresetAndPresetOverFile) {
    addSample("reef_320x200.png", "pic.png", 32, 4);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    std::ofstream(folder / "mine.json") << R"({"mode": "text40", "hue": 10, "char-height": 2})";
    Outcome r = run("-q --settings mine.json --preset photo --hue 20 --write-settings pic.png");
    ASSERT_EQ(r.status, 0) << r.error;
    nlohmann::json settings = settingsOf("pic")["settings"];
    EXPECT_EQ(settings["mode"], "2bpp");       // the preset over the file
    EXPECT_EQ(settings["background"], "auto"); // the preset
    EXPECT_EQ(settings["char-height"], 2);     // the file, where nothing else says
    EXPECT_EQ(settings["hue"], 20);            // the command line over the file
    // Neither the file nor the command line mentions this one.
    EXPECT_EQ(settings["auto-brightness"], true);

    // Each file is wrong in its own way: a misspelt value, a key that is not a setting, settings
    // that are not an object, a top level that is an array, and two settings that cannot go
    // together. named is a part of the message that has to appear.
    struct Case {
        const char* file;
        const char* named;
    } cases[] = {
        {R"({"mode": "2bp"})", "bad.json: --mode"},
        {R"({"jobs": 4})", "bad.json: \"jobs\" is not a setting"},
        {R"({"settings": [1]})", "\"settings\" is not an object"},
        {R"([1, 2])", "is not a JSON object"},
        {R"({"fix-black-white": true, "no-clipping": true})", "exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(folder / "bad.json") << c.file;
        Outcome bad = run("--settings bad.json pic.png");
        // Mistakes inside a settings file end with status 2, like mistakes on the command line.
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.error.find(c.named), std::string::npos) << bad.error;
    }
    Outcome missing = run("--settings absent.json pic.png");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.error.find("absent.json"), std::string::npos);
    Outcome unknown = run("--preset bogus pic.png");
    EXPECT_EQ(unknown.status, 2);
    // The message for an unknown preset has to list the valid names, in this order.
    EXPECT_NE(unknown.error.find("photo, best, pixel-art, text"), std::string::npos);
}

} // namespace
