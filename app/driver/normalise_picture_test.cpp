/*
 * Checks the two size rules at their limits, the pixels that halving and doubling produce, and the
 * prediction made by normalisedSizeScans. Size tests use blank bitmaps, while pixel tests fill
 * theirs with known or position-dependent values, so that a sample taken from the wrong place
 * shows up. The last test runs the prediction and the real conversion on the same sizes, which
 * keeps the two from drifting apart.
 */
#include "app/driver/normalise_picture.h"

#include <gtest/gtest.h>

namespace {

// A picture whose every component tells where it came from.
Bitmap<Vector3<Byte>> numbered(int width, int height) {
    Bitmap<Vector3<Byte>> picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.pixel(x, y) = Vector3<Byte>(static_cast<Byte>(x), static_cast<Byte>(y),
                                                static_cast<Byte>(x * 7 + y * 13));
    }
    return picture;
}

TEST(NormalisePicture, Sizes) {
    // The rows sit on both sides of each limit: 456 pixels are doubled and 457 kept, 262 lines are
    // kept and 263 halved to 131. 320 x 400 meets both rules.
    struct Case {
        int width, height, normalisedWidth, normalisedHeight;
    } cases[] = {
        {640, 400, 640, 200}, {320, 200, 640, 200}, {640, 200, 640, 200},
        {456, 10, 912, 10},   {457, 10, 457, 10},   {500, 262, 500, 262},
        {500, 263, 500, 131}, {320, 400, 640, 200}, {1, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Bitmap<Vector3<Byte>> result = normalisePicture(Bitmap<Vector3<Byte>>(c.width, c.height));
        EXPECT_EQ(result.width(), c.normalisedWidth);
        EXPECT_EQ(result.height(), c.normalisedHeight);
    }
}

TEST(NormalisePicture, UnchangedSizeSharesThePicture) {
    // 640 is over the doubling limit and 200 under the halving one, so neither rule applies. Equal
    // data pointers show that no pixels were copied.
    Bitmap<Vector3<Byte>> picture = numbered(640, 200);
    EXPECT_EQ(normalisePicture(picture).data(), picture.data());
}

TEST(NormalisePicture, HalvingAveragesLinePairsTruncating) {
    // Pixels not set below are expected to be zero, as the two (0, 0, 0) results show, so the test
    // also relies on a new bitmap starting out cleared.
    Bitmap<Vector3<Byte>> picture(2, 5);
    picture.pixel(0, 0) = Vector3<Byte>(1, 255, 0);
    picture.pixel(0, 1) = Vector3<Byte>(2, 254, 0);
    picture.pixel(1, 2) = Vector3<Byte>(255, 255, 3);
    picture.pixel(1, 3) = Vector3<Byte>(255, 0, 4);
    picture.pixel(1, 4) = Vector3<Byte>(9, 9, 9); // the odd last line is dropped
    Bitmap<Vector3<Byte>> half = halveHeight(picture);
    // These assertions end the test on a wrong size, before the pixel checks could read outside
    // the bitmap.
    ASSERT_EQ(half.width(), 2);
    ASSERT_EQ(half.height(), 2);
    // (1 + 2) >> 1 is 1 and (255 + 254) >> 1 is 254: the half is cut off, not rounded up.
    EXPECT_EQ(half.pixel(0, 0), Vector3<Byte>(1, 254, 0));
    EXPECT_EQ(half.pixel(1, 0), Vector3<Byte>(0, 0, 0));
    EXPECT_EQ(half.pixel(0, 1), Vector3<Byte>(0, 0, 0));
    // 255 + 255 would wrap in a byte, yet has to give 255; 255 + 0 gives 127 and 3 + 4 gives 3.
    EXPECT_EQ(half.pixel(1, 1), Vector3<Byte>(255, 127, 3));
}

TEST(NormalisePicture, DoublingRepeatsEachPixel) {
    Bitmap<Vector3<Byte>> picture = numbered(3, 2);
    Bitmap<Vector3<Byte>> wide = doubleWidth(picture);
    ASSERT_EQ(wide.width(), 6);
    ASSERT_EQ(wide.height(), 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // x / 2 undoes the doubling: columns 0 and 1 come from pixel 0, columns 4 and 5 from
            // pixel 2.
            EXPECT_EQ(wide.pixel(x, y), picture.pixel(x / 2, y));
        }
    }
}

TEST(NormalisePicture, HalvesBeforeDoubling) {
    // 200 x 300: halved to 150 lines, then doubled across; a sub-bitmap view (with a stride
    // wider than its width) reads correctly.
    Bitmap<Vector3<Byte>> whole = numbered(210, 300);
    // The view starts at column 10 and its lines lie 210 pixels apart, so code that stepped by the
    // width of 200 would read the wrong pixels from the second line on.
    Bitmap<Vector3<Byte>> picture = whole.subBitmap(10, 0, 200, 300);
    Bitmap<Vector3<Byte>> result = normalisePicture(picture);
    ASSERT_EQ(result.width(), 400);
    ASSERT_EQ(result.height(), 150);
    for (int y : {0, 77, 149}) {
        for (int x : {0, 1, 200, 399}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const Vector3<Byte>& a = picture.pixel(x / 2, 2 * y);
            const Vector3<Byte>& b = picture.pixel(x / 2, 2 * y + 1);
            EXPECT_EQ(result.pixel(x, y), Vector3<Byte>(static_cast<Byte>((a.x + b.x) >> 1),
                                                        static_cast<Byte>((a.y + b.y) >> 1),
                                                        static_cast<Byte>((a.z + b.z) >> 1)));
        }
    }
}

TEST(NormalisePicture, ScannableSizesAreThoseTheRulesBringWithin912By262) {
    // A picture can fail on either side: 913 is one sample too wide, while 800 x 600 is narrow
    // enough but still has 300 lines after halving.
    struct Case {
        int width, height;
        bool scans;
    } cases[] = {
        {320, 200, true},  {456, 262, true},  // doubled to 912
        {457, 262, true},  {912, 262, true},  // kept as they are
        {913, 100, false}, {460, 263, true},  // 263 lines are halved to 131
        {912, 525, true},  {912, 526, false}, // 525 / 2 = 262, 526 / 2 = 263
        {800, 600, false}, {1920, 1080, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(normalisedSizeScans(c.width, c.height), c.scans);
        // The same answer is worked out from a picture really normalised, so this fails if the
        // prediction and the conversion come to apply different rules.
        Bitmap<Vector3<Byte>> normalised =
            normalisePicture(Bitmap<Vector3<Byte>>(c.width, c.height));
        EXPECT_EQ(normalised.width() <= widestScanned && normalised.height() <= tallestScanned,
                  c.scans);
    }
}

} // namespace
