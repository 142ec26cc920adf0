// torvane-batch on pictures of other formats and sizes: a photo-sized JPEG and a GIF are fitted
// to the 640 x 200 frame keeping their shape, while a picture already drawn for the card goes
// through unchanged.
#include "app/batch/torvane_batch_fixture.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using namespace torvane_batch_test;

class PictureInputs : public TorvaneBatch {
protected:
    void SetUp() override {
        TorvaneBatch::SetUp();
        for (const char* name :
             {"circle_1920x1080.jpg", "circle_800x600.gif", "circle_320x200.png"})
            addSample((std::string("formats/") + name).c_str(), name);
    }

    Bitmap<Vector3<Byte>> decoded(const std::string& name) const {
        return PNGFileFormat<Vector3<Byte>>().load(
            FileSystemObject(String((folder / (name + "_out.png")).string())));
    }
    std::string bytes(const std::string& name) const { return readText(folder / name); }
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

TEST_F(PictureInputs, OneRunBringsEveryPictureTo640By200WithItsCircleRound) {
    Outcome r = run("--json --output-dir out circle_1920x1080.jpg circle_800x600.gif "
                    "circle_320x200.png");
    ASSERT_EQ(r.status, 0) << r.error;
    // One JSON object per picture, in the order given.
    std::istringstream lines(r.output);
    std::vector<nlohmann::json> results;
    for (std::string line; std::getline(lines, line);)
        results.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(results.size(), 3u) << r.output;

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
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.input);
        EXPECT_EQ(results[i]["input"], c.input);
        EXPECT_EQ(results[i]["width"], 640);
        EXPECT_EQ(results[i]["height"], 200);
        EXPECT_EQ(r.error.find(std::string("note: ") + c.input + " is ") != std::string::npos,
                  c.fitted)
            << r.error;
        Bitmap<Vector3<Byte>> picture = decoded(std::string("out/") + c.base);
        EXPECT_EQ(picture.width(), 647);
        EXPECT_EQ(picture.height(), 400);
        EXPECT_NEAR(discShape(picture), 2.4, 2.4 * 0.04);
    }

    // The picture drawn for the card is converted exactly as without any fitting.
    ASSERT_EQ(run("-q --fit off -o off circle_320x200.png").status, 0);
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"}) {
        SCOPED_TRACE(suffix);
        std::string automatic = bytes(std::string("out/circle_320x200") + suffix);
        EXPECT_FALSE(automatic.empty());
        EXPECT_EQ(automatic, bytes(std::string("off") + suffix));
    }
}

TEST_F(PictureInputs, ExplicitFittingAndItsOptions) {
    // Fitting the card's own picture on purpose does resample it: 320 x 200 with square pixels
    // is wider than 4:3.
    ASSERT_EQ(run("-q --fit off -o off circle_320x200.png").status, 0);
    Outcome contained = run("-q --fit contain -o contained circle_320x200.png");
    ASSERT_EQ(contained.status, 0) << contained.error;
    EXPECT_NE(bytes("contained_out.dat"), bytes("off_out.dat"));

    // Off: the size rules alone (600 lines halved, 800 samples kept), and no note.
    Outcome off = run("--json --fit off circle_800x600.gif");
    ASSERT_EQ(off.status, 0) << off.error;
    EXPECT_EQ(jsonValue(off.output, "width"), "800");
    EXPECT_EQ(jsonValue(off.output, "height"), "300");
    EXPECT_EQ(off.error, "");

    Outcome quiet = run("-q circle_800x600.gif");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.error, "");

    // A 320-wide frame is doubled by the size rules.
    Outcome sized = run("--json --size 320x200 --fit stretch circle_800x600.gif");
    ASSERT_EQ(sized.status, 0) << sized.error;
    EXPECT_EQ(jsonValue(sized.output, "width"), "640");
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
