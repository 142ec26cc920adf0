// Fitting: the option values, the geometry of each mode on a 4:3 screen, and resampling in
// linear light.
#include "picture/picture_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using RGB = Vector3<Byte>;

TEST(PictureFit, OptionValues) {
    struct Case {
        const char* text;
        bool valid;
        FitMode mode;
    } modes[] = {
        {"auto", true, FitMode::automatic},  {"off", true, FitMode::off},
        {"contain", true, FitMode::contain}, {"cover", true, FitMode::cover},
        {"stretch", true, FitMode::stretch}, {"Contain", false, FitMode::automatic},
        {"", false, FitMode::automatic},     {"fill", false, FitMode::automatic},
    };
    for (const Case& c : modes) {
        SCOPED_TRACE(c.text);
        FitMode mode = FitMode::automatic;
        EXPECT_EQ(parseFitMode(c.text, mode), c.valid);
        EXPECT_EQ(mode, c.mode);
        if (c.valid) {
            EXPECT_EQ(std::string(fitModeName(mode)), c.text);
        }
    }

    struct SizeCase {
        const char* text;
        bool valid;
        int width, height;
    } sizes[] = {
        {"640x200", true, 640, 200},   {"320X200", true, 320, 200},    {"1x1", true, 1, 1},
        {"912x524", true, 912, 524},   {"913x200", false, 640, 200},   {"640x525", false, 640, 200},
        {"0x200", false, 640, 200},    {"640x0", false, 640, 200},     {"-1x200", false, 640, 200},
        {"640x", false, 640, 200},     {"x200", false, 640, 200},      {"640*200", false, 640, 200},
        {" 640x200", false, 640, 200}, {"640x200x1", false, 640, 200}, {"", false, 640, 200},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.text);
        FrameSize size;
        EXPECT_EQ(parseFrameSize(c.text, size), c.valid);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

TEST(PictureFit, ContainKeepsTheShapeOnTheFourByThreeScreen) {
    struct Case {
        int width, height; // the picture, square pixels
        FrameSize frame;
        FitRectangle expected;
    } cases[] = {
        // 16:9 on 640 x 200: full width, 200 x (4/3) / (16/9) = 150 lines.
        {1920, 1080, {640, 200}, {0, 25, 640, 150}},
        {800, 600, {640, 200}, {0, 0, 640, 200}},   // 4:3 fills the frame
        {320, 200, {640, 200}, {0, 16, 640, 167}},  // 16:10: 200 / 1.2 lines
        {100, 400, {640, 200}, {260, 0, 120, 200}}, // tall: 640 x 0.1875 samples
        {1000, 1000, {320, 200}, {40, 0, 240, 200}},
        {10000, 1, {640, 200}, {0, 99, 640, 1}}, // never less than one line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        FitRectangle r = containedRectangle(c.width, c.height, c.frame);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

Bitmap<RGB> disc(int width, int height, int radius) {
    Bitmap<RGB> picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
            if (dx * dx + dy * dy <= double(radius) * radius)
                picture.pixel(x, y) = RGB(255, 255, 255);
        }
    return picture;
}

// Width over height of the bright part's bounding box, in frame pixels.
double brightShape(const Bitmap<RGB>& picture) {
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y).y >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? 0 : double(right - left + 1) / double(bottom - top + 1);
}

TEST(PictureFit, ACircleStaysACircleExceptWhenStretched) {
    // On 640 x 200 at 4:3 a circle is 640 / (4/3) / 200 = 2.4 frame pixels wide per line.
    struct Case {
        const char* what;
        Bitmap<RGB> picture;
        FitMode mode;
        FrameSize frame;
        double shape;
    } cases[] = {
        {"16:9 contained", disc(1920, 1080, 400), FitMode::contain, {640, 200}, 2.4},
        {"4:3 contained", disc(800, 600, 250), FitMode::contain, {640, 200}, 2.4},
        {"16:9 covered", disc(1920, 1080, 400), FitMode::cover, {640, 200}, 2.4},
        {"tall covered", disc(300, 900, 100), FitMode::cover, {640, 200}, 2.4},
        {"320 x 200 frame", disc(1920, 1080, 400), FitMode::contain, {320, 200}, 1.2},
        // Stretch puts the whole square picture on the frame: 640 / 200.
        {"square stretched", disc(600, 600, 250), FitMode::stretch, {640, 200}, 3.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap<RGB> fitted = fitPicture(c.picture, c.mode, c.frame);
        ASSERT_EQ(fitted.width(), c.frame.width);
        ASSERT_EQ(fitted.height(), c.frame.height);
        EXPECT_NEAR(brightShape(fitted), c.shape, c.shape * 0.03);
    }
}

TEST(PictureFit, ContainLeavesBlackBarsAndCoverCutsTheSides) {
    // Three bands, red | green | blue, the picture three times as wide as 4:3.
    Bitmap<RGB> bands(1200, 300);
    bands.subBitmap(0, 0, 400, 300).fill(RGB(255, 0, 0));
    bands.subBitmap(400, 0, 400, 300).fill(RGB(0, 255, 0));
    bands.subBitmap(800, 0, 400, 300).fill(RGB(0, 0, 255));

    Bitmap<RGB> contained = fitPicture(bands, FitMode::contain, {640, 200});
    FitRectangle r = containedRectangle(1200, 300, {640, 200});
    ASSERT_EQ(r.height, 67);
    for (int y : {0, r.y - 1, r.y + r.height, 199})
        EXPECT_EQ(contained.pixel(320, y), RGB(0, 0, 0)) << y;
    EXPECT_EQ(contained.pixel(100, 100), RGB(255, 0, 0));
    EXPECT_EQ(contained.pixel(320, 100), RGB(0, 255, 0));
    EXPECT_EQ(contained.pixel(540, 100), RGB(0, 0, 255));

    // Cover keeps the middle third: green from edge to edge (the filter reaches a few pixels
    // past the cut into the neighbours, as it would in any crop of the picture).
    Bitmap<RGB> covered = fitPicture(bands, FitMode::cover, {640, 200});
    for (int x : {3, 320, 636})
        for (int y : {0, 199})
            EXPECT_EQ(covered.pixel(x, y), RGB(0, 255, 0)) << x << "," << y;

    Bitmap<RGB> stretched = fitPicture(bands, FitMode::stretch, {640, 200});
    EXPECT_EQ(stretched.pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(stretched.pixel(639, 199), RGB(0, 0, 255));
}

TEST(PictureFit, ResamplesInLinearLight) {
    // Fine black and white stripes averaged: half the light, which sRGB writes as 188, not 128
    // (what averaging the stored values would give).
    Bitmap<RGB> stripes(400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; x += 2)
            stripes.pixel(x, y) = RGB(255, 255, 255);
    Bitmap<RGB> fitted = fitPicture(stripes, FitMode::stretch, {100, 50});
    for (int x : {10, 50, 90}) {
        RGB p = fitted.pixel(x, 25);
        EXPECT_NEAR(p.x, 188, 2);
        EXPECT_EQ(p.x, p.y);
        EXPECT_EQ(p.y, p.z);
    }
    // A flat colour stays that colour, whatever the scale.
    Bitmap<RGB> flat(333, 77);
    flat.fill(RGB(200, 120, 40));
    Bitmap<RGB> grown = fitPicture(flat, FitMode::stretch, {640, 200});
    EXPECT_EQ(grown.pixel(0, 0), RGB(200, 120, 40));
    EXPECT_EQ(grown.pixel(320, 100), RGB(200, 120, 40));
}

} // namespace
