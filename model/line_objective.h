#pragma once

// The error the refine search minimises, one scanline at a time: how far the line of the colour
// plane, as the television shows it, is from the input line. A decoded line depends only on its
// own colour row, so lines (and row groups) can be scored and improved independently.
//
// Two measures:
// - signal: the squared difference between the line's composite signal and the target signal,
//   both through the matcher's five-tap filter (what the greedy search compares, without the
//   diffused error);
// - perceptual: for every input pixel, the CIEDE2000 difference between it and the decoded
//   pixel centred on it (the decoder's exact filter), plus the same difference between the two
//   lines after a horizontal Gaussian blur of sigma 1.5 samples in linear light (at every
//   second pixel, counted twice). The blurred term keeps dither and gradients that the pixel
//   term alone flattens.
// - pixel: the per-pixel term alone, which is the quality figure (mean CIEDE2000) itself.
//
// Terms are kept per sample as integers (differences in units of 1/4096), so that the sum of a
// window and the sum of the whole line agree exactly: a change accepted because its window sum
// drops lowers the total by the same amount.
//
// A colour row is the colour plane's: sample x at column x + 7, borders on both sides.

#include "model/matcher_settings.h"
#include "support/colour_difference.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstdint>
#include <vector>

class CompositeTable;
class NTSCDecoder;

using RefineObjective = MatcherSettings::Objective;

// The perceptual measure's pieces, shared with the graphics modes' tabulated form
// (GraphicsLine), which must give the same terms to the last unit.
struct LinearColour {
    float red, green, blue;
};
// The linear-light colour of an sRGB one (components 0 to 255).
inline LinearColour linearColourFromSRGB(int red, int green, int blue) {
    return {static_cast<float>(linearFromSRGB(red)), static_cast<float>(linearFromSRGB(green)),
            static_cast<float>(linearFromSRGB(blue))};
}
// A colour difference as a term: CIEDE2000 (ciede2000Single) in units of 1/4096.
std::int64_t perceptualTerm(const LabColour& first, const LabColour& second);
// The term of a difference ciede2000Batch gave.
std::int64_t perceptualTermOf(float difference);
// Every pixel of a line of width linear-light pixels after the horizontal blur, in L*a*b*; the
// ends of the line stand for the pixels beyond them.
void blurredLabs(const LinearColour* line, int width, LabColour* out);
// The blurred terms of pixels low to high - 1 (the ones of the blur step): the differences
// between the blurred input and the blurred line there, each counted perceptualBlurStep times,
// written to out[x] when out is given; returns their sum. Computed four at a time: stops once the
// sum reaches bound (the result is then at least bound and out incomplete).
std::int64_t blurredTerms(const LabColour* inputBlurLab, const LinearColour* line, int width,
                          int low, int high, std::int64_t* out, std::int64_t bound = INT64_MAX);
// The reach of the blur: pixels each side.
constexpr int perceptualBlurRadius = 4;
// The blurred terms are taken at every second pixel (and counted twice): a blur of sigma 1.5
// changes too little from one pixel to the next for the others to add more than time.
constexpr int perceptualBlurStep = 2;

class LineObjective {
public:
    // Takes the input line (width pixels) and the target signal line (width + 1 entries) the
    // matcher built. The table and decoder must outlive the object and stay as they are.
    void prepare(RefineObjective kind, const CompositeTable& table, const NTSCDecoder& decoder,
                 const Vector3<Byte>* input, const short* target, int width);

    // Scores the whole row and keeps its terms; returns their sum.
    std::int64_t score(const Byte* colours);
    // The sum of the kept terms that a change of samples first to end - 1 can alter.
    std::int64_t keptWindow(int first, int end) const;
    // The same window scored afresh for colours (which differ from the kept row at most in
    // samples first to end - 1); the new terms wait in scratch until commit. Terms are never
    // negative, so scoring stops once the sum reaches bound (the result is then at least bound
    // and the scratch incomplete: commit only after a trial that ran to the end).
    std::int64_t trialWindow(const Byte* colours, int first, int end,
                             std::int64_t bound = INT64_MAX);
    // Keeps the terms of the last trialWindow.
    void commit();
    // The sum of all kept terms.
    std::int64_t total() const;
    // The perceptual terms of pixels low to high - 1 and blurred pixels blurLow to blurHigh - 1
    // (none for the pixel measure) of colours, scored from colours alone (nothing kept is read or
    // changed): for a search that sums terms over its own partition of the line.
    std::int64_t termsOf(const Byte* colours, int low, int high, int blurLow, int blurHigh);
    // The pixel terms of pixel x for count windows of the eight sample colours it reads (samples
    // x - 4 to x + 3, eight bytes a window) into out: the terms score would give, four
    // differences at a time.
    void windowTerms(int x, const Byte* windows, int count, std::int64_t* out);

private:
    using Linear = LinearColour;
    // Decoded pixel centred on input pixel x, as bytes.
    void decodedPixel(const Byte* colours, int x, int& red, int& green, int& blue) const;
    // The same from the eight colours of columns j to j + 7 (window[0] to window[7]) for the
    // decoded pixel j of the line.
    void decodedFromWindow(const Byte* window, int j, int& red, int& green, int& blue) const;
    int filteredSignal(const Byte* colours, int x) const;
    std::int64_t pixelTerm(int x, int red, int green, int blue);
    // The Lab colour of a decoded one, through the cache.
    const LabColour& labOf(int red, int green, int blue);
    // The ranges of terms a change of samples first to end - 1 alters: [low, high) clipped.
    void range(int first, int end, int& low, int& high, int& blurLow, int& blurHigh) const;

    RefineObjective kind = RefineObjective::perceptual;
    bool pixelOnly = false; // pixel: no blurred terms (they stay 0)
    const CompositeTable* table = nullptr;
    const NTSCDecoder* decoder = nullptr;
    int width = 0;
    const short* target = nullptr;

    std::vector<LabColour> inputLab;     // per pixel
    std::vector<LabColour> inputBlurLab; // per pixel
    std::vector<Linear> decodedLinear;   // kept decoded pixels in linear light
    std::vector<std::int64_t> terms;     // pixel (or signal) terms, per sample
    std::vector<std::int64_t> blurTerms; // per pixel

    // The last trial.
    int trialLow = 0, trialHigh = 0, trialBlurLow = 0, trialBlurHigh = 0;
    std::vector<Linear> trialLinear;
    std::vector<std::int64_t> trialTerms;
    std::vector<std::int64_t> trialBlurTerms;
    std::vector<Linear> termsLinear; // termsOf's decoded pixels

    // Decoded colours repeat: the Lab colour of recent byte triples.
    struct CacheEntry {
        std::uint32_t key = 0xffffffff;
        LabColour lab;
    };
    std::vector<CacheEntry> labCache;
};
