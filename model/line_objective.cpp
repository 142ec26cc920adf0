/*
 * Measures how far a row of colours, once turned into a composite signal, lies from the input
 * line. Depending on the kind, the error is the squared distance of the filtered signal from a
 * target, or the colour difference of decoded pixels with or without a blurred comparison. After
 * prepare, score fills the kept terms; trialWindow scores a changed stretch into separate trial
 * arrays, and commit copies those over. The free functions hold the rounding and blur that other
 * scorers can share, so that their integer sums are comparable.
 */
#include "model/line_objective.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/colour_batch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Differences are kept as integers in units of 1/4096.
constexpr double termScale = 4096;

// Gaussian of sigma 1.5 samples, cut at four samples each side (the rest is under 1%).
constexpr int blurRadius = perceptualBlurRadius;
// Indexed by distance from the centre: entry k is exp(-k * k / 4.5), so entry 2 is exp(-0.889),
// about 0.411.
const float blurWeights[blurRadius + 1] = {1.0f, 0.800737f, 0.411112f, 0.135335f, 0.028566f};

// Every weight but the centre's counts twice, once for each side. The sum is about 3.7515, so the
// factor is about 0.2666 and a flat area keeps its brightness.
float blurNorm() {
    float sum = blurWeights[0];
    for (int k = 1; k <= blurRadius; ++k)
        sum += 2 * blurWeights[k];
    return 1 / sum;
}

constexpr int cacheBits = 14;

// Differences are never negative.
std::int64_t quantised(float difference) {
    // Adding a half before the cut rounds to the nearest unit: 0.0002 becomes 0.8192 units and is
    // stored as 1, while 0.0001 becomes 0.4096 and is stored as 0. This works only for values that
    // are not negative.
    return static_cast<std::int64_t>(static_cast<double>(difference) * termScale + 0.5);
}

// Pixel x of line after the blur, in linear light.
void blurredLinear(const LinearColour* line, int width, int x, float& red, float& green,
                   float& blue) {
    float r = 0, g = 0, b = 0;
    // True when the whole reach of the blur lies inside the line, so no index needs a check.
    if (x >= blurRadius && x + blurRadius < width) {
        // The same sums in the same order, without the clamping.
        const LinearColour* p = line + x - blurRadius;
        for (int k = 0; k <= 2 * blurRadius; ++k) {
            float w = blurWeights[k < blurRadius ? blurRadius - k : k - blurRadius];
            r += w * p[k].red;
            g += w * p[k].green;
            b += w * p[k].blue;
        }
    } else {
        for (int k = -blurRadius; k <= blurRadius; ++k) {
            // Beyond an end the end pixel is repeated, so the weights still add up to the same
            // sum. At x = 1 the four terms on the left all read pixel 0.
            const LinearColour& p = line[std::clamp(x + k, 0, width - 1)];
            float w = blurWeights[k < 0 ? -k : k];
            r += w * p.red;
            g += w * p.green;
            b += w * p.blue;
        }
    }
    static const float norm = blurNorm();
    red = r * norm;
    green = g * norm;
    blue = b * norm;
}

} // namespace

// Lets callers that compute differences in batches round them just as the terms here are rounded.
std::int64_t perceptualTermOf(float difference) {
    return quantised(difference);
}

std::int64_t perceptualTerm(const LabColour& first, const LabColour& second) {
    return quantised(ciede2000Single(first, second));
}

// Blurs in linear light first and converts to Lab after, four pixels at a time. With a width of 10
// the last group blurs pixels 8, 9, 9, 9 and stores only the first two.
void blurredLabs(const LinearColour* line, int width, LabColour* out) {
    for (int x = 0; x < width; x += 4) {
        float red[4], green[4], blue[4];
        for (int k = 0; k < 4; ++k)
            blurredLinear(line, width, std::min(x + k, width - 1), red[k], green[k], blue[k]);
        LabBatch lab;
        labFromLinearBatch(red, green, blue, lab);
        for (int k = 0; k < 4 && x + k < width; ++k)
            out[x + k] = {lab.lightness[k], lab.a[k], lab.b[k]};
    }
}

// Scores one pixel in every perceptualBlurStep and leaves the entries of out for the others alone.
// When the bound stops it early, the entries not yet reached keep their old values.
std::int64_t blurredTerms(const LabColour* inputBlurLab, const LinearColour* line, int width,
                          int low, int high, std::int64_t* out, std::int64_t bound) {
    std::int64_t sum = 0;
    // Rounds low up to a multiple of the step, so a window scores the same pixels as a pass over
    // the whole line. With a step of 2, a low of 5 would start at 6.
    int x = (low + perceptualBlurStep - 1) / perceptualBlurStep * perceptualBlurStep;
    // The bound is tested between groups, not between pixels, so the sum can pass it by up to a
    // group's terms. A bound of zero or less returns 0 at once.
    while (x < high && sum < bound) {
        // Up to four pixels; spare lanes repeat the first.
        int pixels[4];
        int count = 0;
        for (; count < 4 && x < high; ++count, x += perceptualBlurStep)
            pixels[count] = x;
        float red[4], green[4], blue[4];
        LabBatch input, blurred;
        for (int k = 0; k < 4; ++k) {
            int p = pixels[k < count ? k : 0];
            blurredLinear(line, width, p, red[k], green[k], blue[k]);
            input.set(k, inputBlurLab[p]);
        }
        labFromLinearBatch(red, green, blue, blurred);
        float difference[4];
        ciede2000Batch(input, blurred, difference);
        for (int k = 0; k < count; ++k) {
            // Multiplied by the step so that a scored pixel also stands for the skipped ones,
            // which keeps the weight of the blurred part independent of the step.
            std::int64_t term = perceptualBlurStep * quantised(difference[k]);
            if (out != nullptr)
                out[pixels[k]] = term;
            sum += term;
        }
    }
    return sum;
}

void LineObjective::prepare(RefineObjective kind_, const CompositeTable& table_,
                            const NTSCDecoder& decoder_, const Vector3<Byte>* input,
                            const short* target_, int width_) {
    kind = kind_;
    pixelOnly = kind == RefineObjective::pixel;
    // The table, decoder and target are kept as pointers and must outlive the scoring; the input
    // is read only during this call.
    table = &table_;
    decoder = &decoder_;
    target = target_;
    width = width_;
    std::size_t n = static_cast<std::size_t>(width);
    // The signal kind has one term more than there are pixels, as score runs from 0 to width
    // inclusive, so target needs width + 1 values. It uses no Lab data, hence the early return.
    if (kind == RefineObjective::signal) {
        terms.assign(n + 1, 0);
        trialTerms.assign(n + 1, 0);
        return;
    }
    terms.assign(n, 0);
    trialTerms.assign(n, 0);
    blurTerms.assign(n, 0);
    trialBlurTerms.assign(n, 0);
    decodedLinear.assign(n, Linear{0, 0, 0});
    trialLinear.assign(n, Linear{0, 0, 0});
    termsLinear.assign(n, Linear{0, 0, 0});
    // Filled once and kept from line to line, since a colour's Lab value depends on nothing else.
    if (labCache.empty())
        labCache.resize(std::size_t(1) << cacheBits);
    inputLab.resize(n);
    inputBlurLab.resize(n);
    std::vector<Linear> linear(n);
    for (int x = 0; x < width; ++x) {
        inputLab[x] = labFromSRGB(input[x].x, input[x].y, input[x].z);
        linear[x] = linearColourFromSRGB(input[x].x, input[x].y, input[x].z);
    }
    blurredLabs(linear.data(), width, inputBlurLab.data());
}

// Turns eight neighbouring samples into seven signal levels and decodes those to one pixel. With j
// = 3 the levels have phases 0, 1, 2, 3, 0, 1, 2 and the decoder gets phase 0. The phase comes
// from j alone, so the window may lie anywhere in memory.
inline void LineObjective::decodedFromWindow(const Byte* window, int j, int& red, int& green,
                                             int& blue) const {
    // Signal sample t sounds column t + 1 after column t at phase (t + 1) mod 4.
    const int* levels = table->levels;
    int s[7];
    for (int k = 0; k < 7; ++k)
        s[k] = levels[((window[k] & 15) << 6) | ((window[k + 1] & 15) << 2) | ((j + k + 1) & 3)];
    NTSCColour c = decoder->decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], (j + 1) & 3);
    red = clampedByte(c.red);
    green = clampedByte(c.green);
    blue = clampedByte(c.blue);
}

// The row has seven border columns in front, so pixel x is column x + 7 and its window runs from
// column x + 3 to x + 10. Pixel 0 therefore reads four border columns.
void LineObjective::decodedPixel(const Byte* colours, int x, int& red, int& green,
                                 int& blue) const {
    // Decoded pixel x + 3 of the line is centred on input pixel x.
    decodedFromWindow(colours + x + 3, x + 3, red, green, blue);
}

int LineObjective::filteredSignal(const Byte* colours, int x) const {
    // The signal sample whose current colour is sample x, through the matcher's filter
    // (-1, 2, 6, 2, -1).
    const int* levels = table->levels;
    int v[5];
    for (int k = 0; k < 5; ++k) {
        int c = x - 2 + k + 7;
        v[k] = levels[((colours[c - 1] & 15) << 6) | ((colours[c] & 15) << 2) | (c & 3)];
    }
    // The weights add up to 8, so a steady level L comes out as 8L; the target has to be on the
    // same scale.
    return 2 * (v[1] + 3 * v[2] + v[3]) - v[0] - v[4];
}

// Each colour has one slot, chosen by the top bits of a multiplicative hash, and a miss overwrites
// it. The returned reference may change at the next call, so callers must use or copy the value
// before then.
const LabColour& LineObjective::labOf(int red, int green, int blue) {
    std::uint32_t key = (static_cast<std::uint32_t>(red) << 16) |
                        (static_cast<std::uint32_t>(green) << 8) | static_cast<std::uint32_t>(blue);
    CacheEntry& entry = labCache[(key * 2654435761u) >> (32 - cacheBits)];
    if (entry.key != key) {
        entry.key = key;
        entry.lab = labFromSRGB(red, green, blue);
    }
    return entry.lab;
}

std::int64_t LineObjective::pixelTerm(int x, int red, int green, int blue) {
    return perceptualTerm(inputLab[x], labOf(red, green, blue));
}

void LineObjective::range(int first, int end, int& low, int& high, int& blurLow,
                          int& blurHigh) const {
    if (kind == RefineObjective::signal) {
        // A changed sample alters its own level and the next one, where it is the previous colour,
        // and the filter reaches two further each way. Changing samples 8 to 11 thus touches terms
        // 6 to 14.
        low = std::max(first - 2, 0);
        high = std::min(end + 3, width + 1);
        blurLow = blurHigh = 0;
        return;
    }
    // Pixel x depends on samples x - 4 to x + 3, so changing samples 8 to 11 touches pixels 5 to
    // 15. The blur then widens that by its radius on both sides.
    low = std::max(first - 3, 0);
    high = std::min(end + 4, width);
    blurLow = std::max(first - 3 - blurRadius, 0);
    blurHigh = std::min(end + 4 + blurRadius, width);
    if (pixelOnly)
        blurLow = blurHigh = 0;
}

// Fills every kept term from scratch, which keptWindow, trialWindow and commit then build on.
std::int64_t LineObjective::score(const Byte* colours) {
    if (kind == RefineObjective::signal) {
        for (int x = 0; x <= width; ++x) {
            std::int64_t e = target[x] - filteredSignal(colours, x);
            terms[x] = e * e;
        }
        return total();
    }
    for (int x = 0; x < width; ++x) {
        int r, g, b;
        decodedPixel(colours, x, r, g, b);
        terms[x] = pixelTerm(x, r, g, b);
        decodedLinear[x] = linearColourFromSRGB(r, g, b);
    }
    if (!pixelOnly)
        blurredTerms(inputBlurLab.data(), decodedLinear.data(), width, 0, width, blurTerms.data());
    return total();
}

// Uses the same ranges as trialWindow, so the two sums can be compared directly and the kept one
// can serve as the trial's bound.
std::int64_t LineObjective::keptWindow(int first, int end) const {
    int low, high, blurLow, blurHigh;
    range(first, end, low, high, blurLow, blurHigh);
    std::int64_t sum = 0;
    for (int x = low; x < high; ++x)
        sum += terms[x];
    for (int x = blurLow; x < blurHigh; ++x)
        sum += blurTerms[x];
    return sum;
}

// Colours is the whole row with the change already in it, at samples first to end - 1. The ranges
// are remembered for commit. A trial that reaches the bound leaves its arrays partly filled, so
// only one that ended below it may be committed.
std::int64_t LineObjective::trialWindow(const Byte* colours, int first, int end,
                                        std::int64_t bound) {
    range(first, end, trialLow, trialHigh, trialBlurLow, trialBlurHigh);
    std::int64_t sum = 0;
    if (kind == RefineObjective::signal) {
        for (int x = trialLow; x < trialHigh; ++x) {
            std::int64_t e = target[x] - filteredSignal(colours, x);
            trialTerms[x] = e * e;
            sum += trialTerms[x];
            if (sum >= bound)
                return sum;
        }
        return sum;
    }
    // The blurred pixels read kept decoded pixels beyond the changed ones.
    int copyLow = std::max(trialBlurLow - blurRadius, 0);
    int copyHigh = std::min(trialBlurHigh + blurRadius, width);
    std::copy(decodedLinear.begin() + copyLow, decodedLinear.begin() + copyHigh,
              trialLinear.begin() + copyLow);
    for (int x = trialLow; x < trialHigh; ++x) {
        int r, g, b;
        decodedPixel(colours, x, r, g, b);
        trialTerms[x] = pixelTerm(x, r, g, b);
        sum += trialTerms[x];
        if (sum >= bound)
            return sum;
        trialLinear[x] = linearColourFromSRGB(r, g, b);
    }
    // Only what is left of the bound is passed on, so the blurred part stops as soon as the whole
    // trial has reached it.
    sum += blurredTerms(inputBlurLab.data(), trialLinear.data(), width, trialBlurLow, trialBlurHigh,
                        trialBlurTerms.data(), bound - sum);
    return sum;
}

// Takes over the latest trialWindow, whose ranges and arrays it reads. The decoded colours must
// move along with the terms, as later trials blur across them.
void LineObjective::commit() {
    for (int x = trialLow; x < trialHigh; ++x)
        terms[x] = trialTerms[x];
    if (kind == RefineObjective::signal)
        return;
    for (int x = trialLow; x < trialHigh; ++x)
        decodedLinear[x] = trialLinear[x];
    for (int x = trialBlurLow; x < trialBlurHigh; ++x)
        blurTerms[x] = trialBlurTerms[x];
}

std::int64_t LineObjective::total() const {
    return std::accumulate(terms.begin(), terms.end(), std::int64_t(0)) +
           std::accumulate(blurTerms.begin(), blurTerms.end(), std::int64_t(0));
}

// Scores any stretch of a row without touching the kept or trial terms. It needs the input's Lab
// values, which prepare does not fill for the signal kind.
std::int64_t LineObjective::termsOf(const Byte* colours, int low, int high, int blurLow,
                                    int blurHigh) {
    if (pixelOnly)
        blurLow = blurHigh = 0;
    bool blurred = blurLow < blurHigh;
    // The blur reads its radius beyond the blurred range, so more pixels are decoded than scored.
    // For a blurred range of 1 to 19 and a radius of 4, pixels 0 to 23 are decoded. Without blur
    // the decode range is empty.
    int decodeLow = blurred ? std::max(blurLow - blurRadius, 0) : low;
    int decodeHigh = blurred ? std::min(blurHigh + blurRadius, width) : low;
    // Each pixel decoded once, for its own term, for the blur's input or for both.
    std::int64_t sum = 0;
    for (int x = std::min(low, decodeLow); x < std::max(high, decodeHigh); ++x) {
        int r, g, b;
        decodedPixel(colours, x, r, g, b);
        if (x >= low && x < high)
            sum += pixelTerm(x, r, g, b);
        if (x >= decodeLow && x < decodeHigh)
            termsLinear[x] = linearColourFromSRGB(r, g, b);
    }
    if (!blurred)
        return sum;
    return sum +
           blurredTerms(inputBlurLab.data(), termsLinear.data(), width, blurLow, blurHigh, nullptr);
}

// Compares count alternative windows, eight samples each and stored one after another, against the
// same input pixel. That pixel fills all four lanes, so it is set once before the loop.
void LineObjective::windowTerms(int x, const Byte* windows, int count, std::int64_t* out) {
    // The window's samples stand for the colour row's columns x + 3 to x + 10.
    LabBatch input, decoded;
    for (int k = 0; k < 4; ++k)
        input.set(k, inputLab[x]);
    for (int first = 0; first < count; first += 4) {
        int n = std::min(4, count - first);
        for (int k = 0; k < 4; ++k) {
            // Spare lanes of the last group repeat its first window, and their results are not
            // stored. With five windows the second group decodes window 4 four times and writes
            // one term.
            const Byte* w = windows + 8 * static_cast<std::size_t>(first + (k < n ? k : 0));
            int red, green, blue;
            decodedFromWindow(w, x + 3, red, green, blue);
            decoded.set(k, labOf(red, green, blue));
        }
        float difference[4];
        ciede2000Batch(input, decoded, difference);
        for (int k = 0; k < n; ++k)
            out[first + k] = quantised(difference[k]);
    }
}
