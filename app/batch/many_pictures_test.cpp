// torvane-batch over many pictures: folders, --output-dir, --jobs, --skip-existing, --shard,
// and a failed picture among good ones.
#include "app/batch/torvane_batch_fixture.h"

#include <map>
#include <set>
#include <vector>

namespace {

using namespace torvane_batch_test;

class ManyPictures : public TorvaneBatch {
protected:
    // A folder "frames" of count small different crops, f0.png to f(count-1).png.
    void addFrames(int count) {
        for (int i = 0; i < count; ++i)
            addCrop("frames/f" + std::to_string(i) + ".png", 8 * i);
    }
    void addCrop(const std::string& name, int left) {
        fs::path source = fs::path(TORVANE_SAMPLES) / "chelsea_320x200.png";
        PNGFileFormat<Vector3<Byte>> png;
        Bitmap<Vector3<Byte>> picture = png.load(FileSystemObject(String(source.string())));
        fs::create_directories((folder / name).parent_path());
        png.save(picture.subBitmap(left, 40, 48, 8),
                 FileSystemObject(String((folder / name).string())));
    }

    // Every file of a folder below the test's folder, by name, with its bytes.
    std::map<std::string, std::string> contents(const std::string& name) const {
        std::map<std::string, std::string> files;
        if (!fs::exists(folder / name))
            return files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / name))
            files[entry.path().filename().string()] = readText(entry.path());
        return files;
    }

    // The JSON objects of the output, one a line; an empty list when a line is not one.
    static std::vector<nlohmann::json> jsonLines(const std::string& output) {
        std::vector<nlohmann::json> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
            if (!json.is_object())
                return {};
            lines.push_back(json);
        }
        return lines;
    }
};

TEST_F(ManyPictures, JobsAndShardsGiveTheOutputsOfOneSerialRun) {
    addFrames(7);
    Outcome serial = run("--match on --output-dir serial frames");
    ASSERT_EQ(serial.status, 0) << serial.error;
    // A folder is taken in name order, one picture after the other.
    std::string expected;
    for (int i = 0; i < 7; ++i)
        for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
            expected += "Wrote serial/f" + std::to_string(i) + suffix + "\n";
    EXPECT_EQ(serial.output, expected);
    std::map<std::string, std::string> reference = contents("serial");
    ASSERT_EQ(reference.size(), 28u);

    Outcome parallel = run("--match on --jobs 3 --output-dir parallel --json frames");
    ASSERT_EQ(parallel.status, 0) << parallel.error;
    EXPECT_EQ(contents("parallel"), reference);
    std::vector<nlohmann::json> lines = jsonLines(parallel.output);
    std::set<std::string> inputs;
    for (const nlohmann::json& line : lines)
        inputs.insert(line.value("input", ""));
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_EQ(inputs.size(), 7u);
    EXPECT_EQ(inputs.count("frames/f6.png"), 1u);

    // Three shards into one folder make up the serial run, and none writes another's pictures.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Outcome shard =
            run("-q --match on --output-dir sharded --shard " + std::to_string(k) + "/3 frames");
        ASSERT_EQ(shard.status, 0) << shard.error;
        if (k == 0) {
            EXPECT_EQ(contents("sharded").size(), 12u); // f0, f3, f6
            EXPECT_TRUE(exists("sharded/f3_out.dat"));
        }
    }
    EXPECT_EQ(contents("sharded"), reference);
    // More shards than pictures: a shard may have nothing to do.
    Outcome empty = run("-q --shard 5/9 --output-dir none frames/f0.png frames/f1.png");
    EXPECT_EQ(empty.status, 0) << empty.error;
    EXPECT_FALSE(exists("none/f0_out.png"));
}

TEST_F(ManyPictures, FailedPictureIsReportedAndTheOthersConverted) {
    addFrames(2);
    std::ofstream(folder / "frames" / "broken.png") << "not a picture";
    Outcome r = run("--match on --jobs 2 --json frames/f0.png frames/broken.png absent.png "
                    "frames/f1.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(exists("frames/f0_out.rgbi"));
    EXPECT_TRUE(exists("frames/f1_out.rgbi"));
    EXPECT_FALSE(exists("frames/broken_out.png"));
    // Of several pictures a failure names the picture first.
    EXPECT_NE(r.error.find("torvane-batch: frames/broken.png: "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("torvane-batch: absent.png: "), std::string::npos) << r.error;
    std::map<std::string, std::string> errors;
    int converted = 0;
    for (const nlohmann::json& line : jsonLines(r.output)) {
        if (line.contains("error"))
            errors[line.value("input", "")] = line.value("error", "");
        else if (line.contains("outputs"))
            ++converted;
    }
    EXPECT_EQ(converted, 2);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors["absent.png"].find("absent.png"), std::string::npos);
    EXPECT_FALSE(errors["frames/broken.png"].empty());
}

TEST_F(ManyPictures, SkipExistingLeavesFinishedPicturesAlone) {
    addFrames(3);
    ASSERT_EQ(run("-q --match on frames").status, 0);
    // A stand-in for a finished picture's output, and one picture whose outputs are not all
    // there (a run stopped half way).
    std::ofstream(folder / "frames" / "f0_out.dat") << "kept";
    fs::remove(folder / "frames" / "f2_out.rgbi");
    Outcome r = run("--match on --skip-existing frames");
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(readText(folder / "frames" / "f0_out.dat"), "kept");
    EXPECT_NE(r.output.find("Skipped frames/f0.png"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Skipped frames/f1.png"), std::string::npos);
    EXPECT_NE(r.output.find("Wrote frames/f2_out.rgbi"), std::string::npos);
    EXPECT_TRUE(exists("frames/f2_out.rgbi"));

    // Settings that may write the settings per row want that file too before they skip.
    Outcome perRow = run("--json --match on --background auto --skip-existing frames/f1.png");
    ASSERT_EQ(perRow.status, 0) << perRow.error;
    EXPECT_EQ(jsonValue(perRow.output, "skipped"), "");
    EXPECT_TRUE(exists("frames/f1_out.palettes"));
    Outcome again = run("--json --match on --background auto --skip-existing frames/f1.png");
    EXPECT_EQ(jsonValue(again.output, "skipped"), "true");

    // Without the option everything is written again.
    ASSERT_EQ(run("-q --match on frames").status, 0);
    EXPECT_NE(readText(folder / "frames" / "f0_out.dat"), "kept");
}

TEST_F(ManyPictures, FoldersTakePicturesOnly) {
    addCrop("mixed/b.png", 0);
    addCrop("mixed/a.PNG", 8);
    addCrop("mixed/.hidden.png", 16);
    addCrop("mixed/sub/c.png", 24);
    std::ofstream(folder / "mixed" / "notes.txt") << "not a picture";
    Outcome r = run("--match on mixed");
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.output.find("Wrote mixed/a_out.png\n"), 0u) << r.output;
    EXPECT_NE(r.output.find("Wrote mixed/b_out.png\n"), std::string::npos);
    EXPECT_EQ(r.output.find("hidden"), std::string::npos);
    EXPECT_EQ(r.output.find("sub"), std::string::npos);
    EXPECT_EQ(r.output.find("notes"), std::string::npos);
    // A second run does not take the first one's decoded pictures for inputs.
    Outcome again = run("--match on mixed");
    ASSERT_EQ(again.status, 0) << again.error;
    EXPECT_EQ(again.output, r.output);

    fs::create_directories(folder / "empty");
    std::ofstream(folder / "empty" / "readme.txt") << "nothing here";
    Outcome none = run("empty");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.error.find("No pictures in folder empty"), std::string::npos) << none.error;
}

TEST_F(ManyPictures, ClashingOutputsAreAUsageError) {
    addCrop("a/x.png", 0);
    addCrop("b/x.png", 8);
    addCrop("b/x.gif", 8); // the name is enough: the clash is found before anything is read
    struct Case {
        const char* arguments;
        const char* named;
    } cases[] = {
        {"a/x.png ./a/x.png", "given twice"},
        {"--output-dir out a/x.png b/x.png", "would write the same outputs (out/x_out.*)"},
        {"b", "would write the same outputs (b/x_out.*)"},
        {"--shard 1/2 --output-dir out a/x.png b/x.png", "a/x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
        EXPECT_FALSE(exists("out"));
        EXPECT_FALSE(exists("a/x_out.png"));
        EXPECT_FALSE(exists("b/x_out.png"));
    }
}

TEST_F(ManyPictures, OutputFolderIsMadeAndAFileInTheWayFails) {
    addFrames(1);
    Outcome made = run("-q --match on --output-dir new/deeper frames/f0.png");
    ASSERT_EQ(made.status, 0) << made.error;
    EXPECT_TRUE(exists("new/deeper/f0_out.png"));
    std::ofstream(folder / "file") << "in the way";
    Outcome blocked = run("--output-dir file/sub frames/f0.png");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.error.find("file/sub"), std::string::npos) << blocked.error;
}

TEST_F(ManyPictures, OneProgressBarForTheRun) {
    addFrames(3);
    if (std::system("script --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) is needed to give the program a terminal";
    std::string command = "cd '" + folder.string() +
                          "' && script -qec \"'" TORVANE_BATCH
                          "' --jobs 2 --match on frames >stdout.txt\" transcript.txt >/dev/null "
                          "2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string transcript = readText(folder / "transcript.txt");
    EXPECT_NE(transcript.find("3/3 pictures"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("rows"), std::string::npos) << transcript;
}

} // namespace
