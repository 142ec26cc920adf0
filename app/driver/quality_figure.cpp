/*
 * Measures how far a decoded picture is from its input, as a mean colour difference and a PSNR, in
 * two ways that must agree exactly. The fast way splits the scanlines into bands for the worker
 * pool, stores each difference at a place fixed by its position, and adds them up on the calling
 * thread once the bands are done. The plain way adds as it goes. Both take the same limits from
 * the picture sizes and turn their sums into figures through figureOf, so they differ only in how
 * the sums are made.
 */
#include "app/driver/quality_figure.h"

#include "support/colour_difference.h"
#include "support/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The decoded column centred on input pixel x.
constexpr int offset = 3;

// With no pairs both means would be 0 / 0, so that case returns NaN at once.
QualityFigure figureOf(double differenceSum, double squareSum, long long pairs) {
    QualityFigure figure;
    figure.pairs = pairs;
    if (pairs == 0) {
        figure.meanCIEDE2000 = std::numeric_limits<double>::quiet_NaN();
        figure.psnr = std::numeric_limits<double>::quiet_NaN();
        return figure;
    }
    figure.meanCIEDE2000 = differenceSum / pairs;
    // Each pair adds three squares, one per component. If every component is off by 16, the sum is
    // 768 per pair, the mean square 256 and the PSNR about 24.05 dB.
    double meanSquare = squareSum / (3.0 * pairs);
    figure.psnr = meanSquare == 0 ? std::numeric_limits<double>::infinity()
                                  : 10 * std::log10(255.0 * 255.0 / meanSquare);
    return figure;
}

// L*a*b* of decoded colours, remembered: a composite picture shows far fewer colours than
// pixels. Direct-mapped, one per thread, so nothing is shared or locked.
class LabCache {
public:
    // Every slot starts with a key that no masked colour can equal, so the first look-up in a slot
    // always computes.
    LabCache() : keys(size, unused), values(size) {}
    // The reference points into the table, and a later call with another colour may overwrite that
    // entry. Use it at once or copy it, as the filling of inputLab does.
    const LabColour& of(DWORD colour) {
        colour &= 0xffffff;
        // The product's upper bits pick the slot, and the mask keeps it below size, which works
        // only while size is a power of two.
        std::size_t slot = (colour * 2654435761u >> 16) & (size - 1);
        // Two colours that share a slot push each other out. That costs a repeated conversion but
        // can't give a wrong colour, since the whole key is compared.
        if (keys[slot] != colour) {
            keys[slot] = colour;
            values[slot] = labFromSRGB((colour >> 16) & 255, (colour >> 8) & 255, colour & 255);
        }
        return values[slot];
    }

private:
    static constexpr std::size_t size = 1 << 14;
    static constexpr DWORD unused = 0xffffffff; // no colour once masked to 0x00RRGGBB
    std::vector<DWORD> keys;
    std::vector<LabColour> values;
};

} // namespace

QualityFigure measureQuality(const Bitmap<Vector3<Byte>>& input, const Bitmap<DWORD>& decoded,
                             WorkerPool* pool) {
    // A decoded picture narrower than the offset would give a negative width, so it is clamped to
    // 0. With an input 4 wide, 11 decoded columns give 4 and 5 give 2.
    int width = std::clamp(decoded.width() - offset, 0, input.width());
    int height = std::min(input.height(), decoded.height() / 2);
    if (width == 0 || height == 0)
        return figureOf(0, 0, 0);
    WorkerPool& threads = pool != nullptr ? *pool : WorkerPool::shared();

    // The difference of every pair in the plain form's order (scanline, line, pixel), so that
    // one sum in that order gives its figures exactly.
    std::size_t lineLength = static_cast<std::size_t>(width);
    // Line `line` of scanline y starts at (2y + line) * width. Bands cover separate scanlines, so
    // the threads write to separate elements and need no lock.
    std::vector<double> differences(lineLength * 2 * static_cast<std::size_t>(height));
    std::vector<double> squares(static_cast<std::size_t>(height));
    // Never more bands than scanlines, so no band is empty.
    int bands = std::min(height, 4 * threads.threads());
    threads.run(bands, [&](int band) {
        LabCache cache;
        std::vector<LabColour> inputLab(lineLength);
        // Each band ends where the next begins: 10 scanlines in 4 bands split at 0, 2, 5, 7 and
        // 10. The product is formed as long long so that it can't overflow int.
        int first = static_cast<int>(static_cast<long long>(height) * band / bands);
        int end = static_cast<int>(static_cast<long long>(height) * (band + 1) / bands);
        for (int y = first; y < end; ++y) {
            const Vector3<Byte>* in = input.row(y);
            // Normalised pictures repeat pixels (doubled widths): the cache serves them too.
            for (int x = 0; x < width; ++x)
                inputLab[x] = cache.of(static_cast<DWORD>(in[x].x << 16 | in[x].y << 8 | in[x].z));
            // Squares of byte differences are whole numbers: their sums are exact in any order.
            double squareSum = 0;
            for (int line = 0; line < 2; ++line) {
                const DWORD* out = decoded.row(2 * y + line) + offset;
                double* difference =
                    differences.data() + (2 * static_cast<std::size_t>(y) + line) * lineLength;
                // The two lines of a scanline are often decoded alike.
                if (line == 1 && std::equal(out, out + width, decoded.row(2 * y) + offset)) {
                    std::copy(difference - lineLength, difference, difference);
                } else {
                    for (int x = 0; x < width; ++x)
                        difference[x] = ciede2000(inputLab[x], cache.of(out[x]));
                }
                // The squares are summed for both lines even when the differences were copied. One
                // pixel adds at most 3 * 255 * 255 = 195075, well within int.
                for (int x = 0; x < width; ++x) {
                    int dr = static_cast<int>((out[x] >> 16) & 255) - in[x].x;
                    int dg = static_cast<int>((out[x] >> 8) & 255) - in[x].y;
                    int db = static_cast<int>(out[x] & 255) - in[x].z;
                    squareSum += dr * dr + dg * dg + db * db;
                }
            }
            squares[static_cast<std::size_t>(y)] = squareSum;
        }
    });
    double differenceSum = 0;
    // Floating-point addition depends on its order. Adding here, after the parallel part, makes
    // the result the same for any number of threads or bands.
    for (double d : differences)
        differenceSum += d;
    double squareSum = 0;
    for (double s : squares)
        squareSum += s;
    // Starting with 2LL makes the whole product long long.
    return figureOf(differenceSum, squareSum, 2LL * width * height);
}

QualityFigure measureQualityPlain(const Bitmap<Vector3<Byte>>& input,
                                  const Bitmap<DWORD>& decoded) {
    // These limits must stay the same as in measureQuality. When either is 0 the loops compare
    // nothing, pairs stays 0 and figureOf gives NaN.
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
                // Added in scanline, line, pixel order, the order in which measureQuality lays out
                // its differences; changing one order alone could change the last bits.
                differenceSum += ciede2000(inputLab[x], labFromSRGB(red, green, blue));
                double dr = red - in[x].x;
                double dg = green - in[x].y;
                double db = blue - in[x].z;
                squareSum += dr * dr + dg * dg + db * db;
                ++pairs;
            }
        }
    }

    return figureOf(differenceSum, squareSum, pairs);
}
