#include "app/driver/quality_figure.h"

#include "support/colour_difference.h"

#include <gtest/gtest.h>

#include "support/worker_pool.h"

#include <cmath>
#include <random>

namespace {

DWORD pixel(int red, int green, int blue) {
    return static_cast<DWORD>(red << 16 | green << 8 | blue);
}

// A decoded picture for an input of width x height, all of one colour.
Bitmap<DWORD> decodedOf(int width, int height, DWORD colour) {
    Bitmap<DWORD> decoded(width + 7, 2 * height);
    decoded.fill(colour);
    return decoded;
}

TEST(QualityFigure, IdenticalPictures) {
    Bitmap<Vector3<Byte>> input(4, 2);
    input.fill(Vector3<Byte>(10, 200, 30));
    QualityFigure figure = measureQuality(input, decodedOf(4, 2, pixel(10, 200, 30)));
    EXPECT_EQ(figure.pairs, 16);
    EXPECT_EQ(figure.meanCIEDE2000, 0);
    EXPECT_TRUE(std::isinf(figure.psnr));
}

TEST(QualityFigure, ComparesPixelXWithDecodedXPlus3OnBothLines) {
    Bitmap<Vector3<Byte>> input(2, 1);
    input.pixel(0, 0) = Vector3<Byte>(255, 0, 0);
    input.pixel(1, 0) = Vector3<Byte>(0, 0, 255);
    // Everything decoded is wrong except the two columns centred on the input pixels; one of
    // the lines is off by a known amount in one pixel.
    Bitmap<DWORD> decoded = decodedOf(2, 1, pixel(0, 255, 0));
    decoded.pixel(3, 0) = pixel(255, 0, 0);
    decoded.pixel(4, 0) = pixel(0, 0, 255);
    decoded.pixel(3, 1) = pixel(255, 0, 0);
    decoded.pixel(4, 1) = pixel(0, 0, 245);
    QualityFigure figure = measureQuality(input, decoded);
    EXPECT_EQ(figure.pairs, 4);
    // One squared difference of 100 among 4 pairs x 3 components.
    EXPECT_NEAR(figure.psnr, 10 * std::log10(255.0 * 255.0 * 12 / 100), 1e-9);
    double expected = ciede2000(labFromSRGB(0, 0, 255), labFromSRGB(0, 0, 245)) / 4;
    EXPECT_NEAR(figure.meanCIEDE2000, expected, 1e-12);
    EXPECT_GT(figure.meanCIEDE2000, 0);
}

TEST(QualityFigure, KnownPSNR) {
    // Every component off by 16 everywhere: MSE 256, PSNR 10 log10(65025 / 256).
    Bitmap<Vector3<Byte>> input(8, 3);
    input.fill(Vector3<Byte>(100, 100, 100));
    QualityFigure figure = measureQuality(input, decodedOf(8, 3, pixel(116, 84, 116)));
    EXPECT_NEAR(figure.psnr, 10 * std::log10(65025.0 / 256), 1e-9);
    EXPECT_EQ(figure.pairs, 48);
}

TEST(QualityFigure, NothingToCompare) {
    QualityFigure figure = measureQuality(Bitmap<Vector3<Byte>>(), Bitmap<DWORD>());
    EXPECT_EQ(figure.pairs, 0);
    EXPECT_TRUE(std::isnan(figure.meanCIEDE2000));
    EXPECT_TRUE(std::isnan(figure.psnr));
}

// The fast form gives the plain form's figures to the last bit, whatever the threads, on
// pictures whose decoded lines pair up alike or not, with a few colours or many, and with
// decoded pictures narrower or lower than the input.
TEST(QualityFigure, FastFormGivesThePlainFormsFiguresExactly) {
    std::mt19937 random(5150);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    WorkerPool one(1);
    WorkerPool three(3);
    for (int run = 0; run < 24; ++run) {
        int width = pick(1, 90);
        int height = pick(1, 30);
        Bitmap<Vector3<Byte>> input(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                input.pixel(x, y) = Vector3<Byte>(pick(0, 255), pick(0, 255), pick(0, 255));
        }
        int decodedWidth = run % 4 == 3 ? pick(0, width + 7) : width + 7;
        int decodedHeight = run % 5 == 4 ? pick(0, 2 * height) : 2 * height;
        Bitmap<DWORD> decoded(decodedWidth, decodedHeight);
        int colours = run % 2 == 0 ? 6 : 1 << 24;
        for (int y = 0; y < decodedHeight; ++y) {
            for (int x = 0; x < decodedWidth; ++x) {
                DWORD c = static_cast<DWORD>(pick(0, colours - 1));
                decoded.pixel(x, y) = colours == 6 ? pixel(40 * c, 255 - 30 * c, 7 * c) : c;
            }
            // Lines decoded alike, as most scanlines are.
            if (y % 2 == 1 && pick(0, 2) != 0) {
                for (int x = 0; x < decodedWidth; ++x)
                    decoded.pixel(x, y) = decoded.pixel(x, y - 1);
            }
        }
        SCOPED_TRACE(testing::Message() << "run " << run << ": " << width << "x" << height);
        QualityFigure plain = measureQualityPlain(input, decoded);
        for (WorkerPool* pool : {&one, &three}) {
            QualityFigure fast = measureQuality(input, decoded, pool);
            EXPECT_EQ(fast.pairs, plain.pairs);
            if (std::isnan(plain.meanCIEDE2000)) {
                EXPECT_TRUE(std::isnan(fast.meanCIEDE2000));
                EXPECT_TRUE(std::isnan(fast.psnr));
                continue;
            }
            EXPECT_EQ(fast.meanCIEDE2000, plain.meanCIEDE2000);
            EXPECT_EQ(fast.psnr, plain.psnr);
        }
    }
}

} // namespace
