#include "app/driver/quality_figure.h"

#include "support/colour_difference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QualityFigure measureQuality(const Bitmap<Vector3<Byte>>& input, const Bitmap<DWORD>& decoded) {
    // The decoded column centred on input pixel x.
    constexpr int offset = 3;
    int width = std::clamp(decoded.width() - offset, 0, input.width());
    int height = std::min(input.height(), decoded.height() / 2);

    double differenceSum = 0;
    double squareSum = 0;
    long long pairs = 0;
    std::vector<LabColour> inputLab(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const Vector3<Byte>* in = input.row(y);
        for (int x = 0; x < width; ++x)
            inputLab[x] = labFromSRGB(in[x].x, in[x].y, in[x].z);
        for (int line = 2 * y; line < 2 * y + 2; ++line) {
            const DWORD* out = decoded.row(line) + offset;
            for (int x = 0; x < width; ++x) {
                int red = (out[x] >> 16) & 255;
                int green = (out[x] >> 8) & 255;
                int blue = out[x] & 255;
                differenceSum += ciede2000(inputLab[x], labFromSRGB(red, green, blue));
                double dr = red - in[x].x;
                double dg = green - in[x].y;
                double db = blue - in[x].z;
                squareSum += dr * dr + dg * dg + db * db;
                ++pairs;
            }
        }
    }

    QualityFigure figure;
    figure.pairs = pairs;
    if (pairs == 0) {
        figure.meanCIEDE2000 = std::numeric_limits<double>::quiet_NaN();
        figure.psnr = std::numeric_limits<double>::quiet_NaN();
        return figure;
    }
    figure.meanCIEDE2000 = differenceSum / pairs;
    double meanSquare = squareSum / (3.0 * pairs);
    figure.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                  : 10 * std::log10(255.0 * 255.0 / meanSquare);
    return figure;
}
