// Compares DOSBox's own screenshot of the DOS viewer with what the conversion says the card
// shows. Used by dosbox_test.sh.
//
//   dos_screenshot_compare rgbi SHOT.png FILE_out.rgbi WIDTH HEIGHT
//     Every screenshot pixel against the RGBI colour of the samples and scanline it covers (the
//     screenshot may draw two samples per pixel and two lines per scanline). Exit 0 when all
//     agree.
//   dos_screenshot_compare composite SHOT.png FILE_out.png SHIFT MAX_MEAN
//     DOSBox's composite colour against the decoded preview: finds the horizontal shift of the
//     preview that fits best, prints it and the mean CIEDE2000 difference at it. Exit 0 when the
//     shift is SHIFT and the mean at most MAX_MEAN.
//   dos_screenshot_compare clean SHOT.png
//     Text mode 3 with nothing but the prompt: 640x400 and black below the second text row.
#include "support/colour_difference.h"
#include "support/exception.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

const int rgbiColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

Bitmap<Vector3<Byte>> load(const char* name) {
    return PNGFileFormat<Vector3<Byte>>().load(FileSystemObject(String(name)));
}

int compareRGBI(const char* shotName, const char* rgbiName, int width, int height) {
    Bitmap<Vector3<Byte>> shot = load(shotName);
    std::ifstream in(rgbiName, std::ios::binary);
    std::vector<char> rgbi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (static_cast<long>(rgbi.size()) != static_cast<long>(width) * height) {
        std::printf("%s holds %zu bytes, not %d x %d\n", rgbiName, rgbi.size(), width, height);
        return 1;
    }
    if (width % shot.width() != 0 || shot.height() % height != 0) {
        std::printf("screenshot %dx%d does not fit a picture of %d samples by %d scanlines\n",
                    shot.width(), shot.height(), width, height);
        return 1;
    }
    int samplesPerPixel = width / shot.width();
    int linesPerScanline = shot.height() / height;
    long wrong = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            Vector3<Byte> pixel = shot.row(y)[x];
            for (int s = 0; s < samplesPerPixel; ++s) {
                int colour = rgbi[static_cast<std::size_t>(y / linesPerScanline) * width +
                                  x * samplesPerPixel + s];
                const int* c = rgbiColours[colour & 15];
                if (pixel.x == c[0] && pixel.y == c[1] && pixel.z == c[2])
                    continue;
                if (wrong++ < 10)
                    std::printf("pixel %d,%d is %d,%d,%d; scanline %d sample %d has colour %d\n", x,
                                y, pixel.x, pixel.y, pixel.z, y / linesPerScanline,
                                x * samplesPerPixel + s, colour);
            }
        }
    }
    std::printf("%ld of %ld samples differ (screenshot %dx%d)\n", wrong,
                static_cast<long>(width) * height * linesPerScanline, shot.width(), shot.height());
    return wrong == 0 ? 0 : 1;
}

int compareComposite(const char* shotName, const char* previewName, int expectedShift,
                     double maximum) {
    Bitmap<Vector3<Byte>> shot = load(shotName);
    Bitmap<Vector3<Byte>> preview = load(previewName);
    if (shot.height() != preview.height()) {
        std::printf("screenshot %dx%d and preview %dx%d differ in height\n", shot.width(),
                    shot.height(), preview.width(), preview.height());
        return 1;
    }
    // The colour of a place, not of one sample: the mean over one colour carrier cycle (four
    // samples), as both pictures fringe each edge by their own filters.
    auto lab = [](const Bitmap<Vector3<Byte>>& picture, int x, int y) {
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            Vector3<Byte> p = picture.row(y)[x + k];
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
        return labFromSRGB((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4);
    };
    // The preview's column x + shift against the screenshot's column x, over the columns both
    // have, 16 samples in from either edge (where DOSBox and the preview treat the border apart).
    double best = std::numeric_limits<double>::infinity();
    int bestShift = 0;
    for (int shift = -8; shift <= 16; ++shift) {
        double sum = 0;
        long pairs = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 16; x < shot.width() - 16; ++x) {
                int px = x + shift;
                if (px < 0 || px + 4 > preview.width())
                    continue;
                sum += ciede2000(lab(shot, x, y), lab(preview, px, y));
                ++pairs;
            }
        }
        double mean = sum / static_cast<double>(pairs);
        if (mean < best) {
            best = mean;
            bestShift = shift;
        }
    }
    std::printf("shift %d, mean CIEDE2000 %.2f\n", bestShift, best);
    return bestShift == expectedShift && best <= maximum ? 0 : 1;
}

int checkClean(const char* shotName) {
    Bitmap<Vector3<Byte>> shot = load(shotName);
    if (shot.width() != 640 || shot.height() != 400) {
        std::printf("screenshot %dx%d, not the 640x400 of text mode 3\n", shot.width(),
                    shot.height());
        return 1;
    }
    // DOS starts a new line and writes its prompt: the first two text rows (16 screenshot
    // lines each) may hold it; everything below is black.
    for (int y = 32; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            Vector3<Byte> p = shot.row(y)[x];
            if (p.x != 0 || p.y != 0 || p.z != 0) {
                std::printf("pixel %d,%d is %d,%d,%d, not black\n", x, y, p.x, p.y, p.z);
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        std::string what = argc > 1 ? argv[1] : "";
        if (what == "rgbi" && argc == 6)
            return compareRGBI(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        if (what == "composite" && argc == 6)
            return compareComposite(argv[2], argv[3], std::atoi(argv[4]), std::atof(argv[5]));
        if (what == "clean" && argc == 3)
            return checkClean(argv[2]);
    } catch (const Exception& e) {
        std::printf("%s\n", e.message().toStdString().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: dos_screenshot_compare rgbi|composite|clean ...\n");
    return 2;
}
