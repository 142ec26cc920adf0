// torvane-batch on pictures of other formats and sizes: a photo-sized JPEG and a GIF are fitted
// to the 640 x 200 frame keeping their shape, while a picture already drawn for the card goes
// through unchanged.
#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string output;
    std::string error;
};

class PictureInputs : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::temp_directory_path() /
                 ("torvane-pictures-test-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder);
        for (const char* name :
             {"circle_1920x1080.jpg", "circle_800x600.gif", "circle_320x200.png"})
            fs::copy_file(fs::path(TORVANE_SAMPLES) / "formats" / name, folder / name);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    Outcome run(const std::string& arguments) const {
        std::string command = "cd '" + folder.string() + "' && '" TORVANE_BATCH "' " + arguments +
                              " >stdout.txt 2>stderr.txt";
        int result = std::system(command.c_str());
        Outcome r;
        r.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        r.output = readBytes(folder / "stdout.txt");
        r.error = readBytes(folder / "stderr.txt");
        return r;
    }

    Bitmap<Vector3<Byte>> decoded(const std::string& base) const {
        return PNGFileFormat<Vector3<Byte>>().load(
            FileSystemObject(String((folder / (base + "_out.png")).string())));
    }

    fs::path folder;
};

// The bright disc's width in samples over its height in scanlines, in a decoded picture (two
// decoded lines per scanline).
double discShape(const Bitmap<Vector3<Byte>>& picture) {
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            Vector3<Byte> p = picture.pixel(x, y);
            if (p.x + p.y + p.z >= 3 * 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? 0 : double(right - left + 1) / (double(bottom - top + 1) / 2);
}

TEST_F(PictureInputs, EveryPictureEndsAt640By200WithItsCircleRound) {
    // On a 4:3 screen a 640 x 200 frame is 640 / (4/3) / 200 = 2.4 samples per scanline.
    struct Case {
        const char* input;
        const char* base;
        bool fitted;
    } cases[] = {
        {"circle_1920x1080.jpg", "circle_1920x1080", true},
        {"circle_800x600.gif", "circle_800x600", true},
        {"circle_320x200.png", "circle_320x200", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Outcome r = run(std::string("--json ") + c.input);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_NE(r.output.find("\"width\":640,"), std::string::npos);
        EXPECT_NE(r.output.find("\"height\":200,"), std::string::npos);
        EXPECT_EQ(r.error.find(std::string("note: ") + c.input + " is ") != std::string::npos,
                  c.fitted)
            << r.error;
        Bitmap<Vector3<Byte>> picture = decoded(c.base);
        EXPECT_EQ(picture.width(), 647);
        EXPECT_EQ(picture.height(), 400);
        EXPECT_NEAR(discShape(picture), 2.4, 2.4 * 0.04);
    }
}

TEST_F(PictureInputs, APictureTheCardCanScanIsNotResampled) {
    ASSERT_EQ(run("-q circle_320x200.png").status, 0);
    ASSERT_EQ(run("-q --fit off -o off circle_320x200.png").status, 0);
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"}) {
        SCOPED_TRACE(suffix);
        std::string automatic = readBytes(folder / (std::string("circle_320x200") + suffix));
        EXPECT_FALSE(automatic.empty());
        EXPECT_EQ(automatic, readBytes(folder / (std::string("off") + suffix)));
    }
    // Fitting it on purpose does resample it: 320 x 200 with square pixels is wider than 4:3.
    Outcome contained = run("--json --fit contain -o contained circle_320x200.png");
    ASSERT_EQ(contained.status, 0) << contained.error;
    EXPECT_NE(readBytes(folder / "contained_out.dat"), readBytes(folder / "off_out.dat"));
}

TEST_F(PictureInputs, OffKeepsTheOldSizesAndQuietDropsTheNote) {
    Outcome off = run("--json --fit off circle_800x600.gif");
    ASSERT_EQ(off.status, 0) << off.error;
    // The size rules alone: 600 lines halved, 800 samples kept.
    EXPECT_NE(off.output.find("\"width\":800,"), std::string::npos);
    EXPECT_NE(off.output.find("\"height\":300,"), std::string::npos);
    EXPECT_EQ(off.error, "");

    Outcome quiet = run("-q circle_800x600.gif");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.error, "");

    Outcome sized = run("--json --size 320x200 --fit stretch circle_800x600.gif");
    ASSERT_EQ(sized.status, 0) << sized.error;
    // 320 samples wide is doubled by the size rules.
    EXPECT_NE(sized.output.find("\"width\":640,"), std::string::npos);
}

TEST_F(PictureInputs, BadPictureOptionsAreUsageErrors) {
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--fit fill circle_320x200.png",
         "--fit: \"fill\" is not one of auto, off, contain, cover or stretch"},
        {"--size 640 circle_320x200.png",
         "--size: \"640\" is not WxH with W from 1 to 912 and H from 1 to 524"},
        {"--size=1000x200 circle_320x200.png",
         "--size: \"1000x200\" is not WxH with W from 1 to 912 and H from 1 to 524"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.error.find(std::string("torvane-batch: ") + c.message + "\n"),
                  std::string::npos)
            << r.error;
    }
}

} // namespace
