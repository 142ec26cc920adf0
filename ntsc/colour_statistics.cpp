#include "ntsc/colour_statistics.h"

#include "model/composite_table.h"

#include <algorithm>
#include <cmath>

namespace {

bool clips(const NTSCColour& c) {
    return c.red < 0 || c.red >= 256 || c.green < 0 || c.green >= 256 || c.blue < 0 ||
           c.blue >= 256;
}

// The colour of a steady colour: its four levels after itself, summed as the
// filter would sum them.
NTSCColour steadyColour(const NTSCDecoder& decoder, const CompositeTable& table, int colour) {
    int e[4];
    for (int phase = 0; phase < 4; ++phase)
        e[phase] = table.levels[CompositeTable::index(colour, colour, phase)] & 0xff;
    return decoder.decode(8 * (e[0] + e[1] + e[2] + e[3]), 8 * (e[0] - e[2]), 8 * (e[1] - e[3]));
}

} // namespace

NTSCColour ColourStatistics::decodePattern(std::uint32_t key, int phase) const {
    int samples[7];
    for (int k = 0; k < 7; ++k) {
        int previous = (key >> (4 * k)) & 15;
        int colour = (key >> (4 * (k + 1))) & 15;
        samples[k] = table->levels[CompositeTable::index(previous, colour, phase + k)] & 0xff;
    }
    return decoder->decodeSamples(samples[0], samples[1], samples[2], samples[3], samples[4],
                                  samples[5], samples[6], phase & 3);
}

void ColourStatistics::updateStatistics() {
    std::uint8_t burst[4];
    table->burst(burst);
    decoder->calculateBurst(burst);
    blackLevel = luma(steadyColour(*decoder, *table, 0));
    whiteLevel = luma(steadyColour(*decoder, *table, 15));

    clippedCount = 0;
    mostSaturated = 0;
    if (gamut)
        gamut->resetPoints();
    for (const PatternSet::Element& element : patternSet)
        takeIn(element);
    if (gamut)
        gamut->pointsChanged();
}

int ColourStatistics::updateStatisticsFrom(int first) {
    const std::vector<PatternSet::Element>& added = patternSet.added();
    int end = static_cast<int>(added.size());
    for (int i = std::max(first, 0); i < end; ++i)
        takeIn(added[static_cast<std::size_t>(i)]);
    if (gamut && first < end)
        gamut->pointsChanged();
    return end;
}

void ColourStatistics::takeIn(const PatternSet::Element& element) {
    NTSCColour c = decodePattern(element.key, element.phase);
    if (clips(c)) {
        ++clippedCount;
        lastClipped = {element.key, element.phase};
        hasLastClipped = true;
    }
    double y = luma(c);
    double r = c.red - y;
    double g = c.green - y;
    double b = c.blue - y;
    double s = std::sqrt(r * r + g * g + b * b);
    if (s > mostSaturated)
        mostSaturated = s;
    if (gamut)
        gamut->addPoint(c.red, c.green, c.blue);
}

// Each adjustment keeps the setting when the new value would not be finite
// (no levels yet, black equal to white, nothing saturated).

void ColourStatistics::adjustBrightness() {
    double brightness = decoder->brightness + (256 - (whiteLevel + blackLevel)) * 0.001953125;
    if (std::isfinite(brightness))
        decoder->brightness = brightness;
    updateStatistics();
}

void ColourStatistics::adjustSaturation() {
    if (mostSaturated > 0) {
        double saturation = decoder->saturation *
                            ((whiteLevel - blackLevel) * std::sqrt(3.0) / (mostSaturated * 2));
        if (std::isfinite(saturation))
            decoder->saturation = saturation;
    }
    updateStatistics();
}

void ColourStatistics::adjustContrastMono() {
    double range = whiteLevel - blackLevel;
    if (range != 0) {
        double contrast = decoder->contrast * (256 / range);
        if (std::isfinite(contrast))
            decoder->contrast = contrast;
    }
    updateStatistics();
}

void ColourStatistics::autoAdjust() {
    if (autoSaturation)
        adjustSaturation();
    autoContrastClipSearch();
    if (autoContrastMono)
        adjustContrastMono();
    if (autoBrightness)
        adjustBrightness();
}

void ColourStatistics::autoContrastClipSearch() {
    clippingRemains = false;
    if (!autoContrastClip)
        return;
    // Bisection from the same interval whatever the contrast is now, so the
    // result depends only on the colours.
    double low = 0;
    double high = 2.0;
    bool reachedOne = false;
    for (;;) {
        double middle = (low + high) * 0.5;
        decoder->contrast = middle;
        updateStatistics();
        if (autoBrightness)
            adjustBrightness();
        if (clippedCount == 1) {
            reachedOne = true;
            break;
        }
        if (high - low < 1e-6)
            break;
        if (clippedCount > 0)
            high = middle;
        else
            low = middle;
    }
    // Every contrast tried clipped several colours: the bisection has run down
    // to a black picture. Colours below black stay below it at any contrast, so
    // lowering contrast cannot remove their clipping; keep the contrast at
    // which the least colours clip instead, and say so.
    if (!reachedOne && low == 0 && clippedCount > 1) {
        leastClippingContrast();
        return;
    }
    // Refinement: scale contrast so that the last clipped colour just fits.
    // Before any colour has clipped there is nothing to refine on.
    if (!hasLastClipped)
        return;
    double midpoint = (blackLevel + whiteLevel) * 0.5;
    for (int round = 0; round < 3; ++round) {
        NTSCColour c = decodePattern(lastClipped.key, lastClipped.phase);
        const double components[3] = {c.red, c.green, c.blue};
        for (double v : components) {
            double factor;
            if (v < 0)
                factor = midpoint * 0.99999 / (midpoint - v);
            else if (v >= 256)
                factor = midpoint * 0.99999 / (v - midpoint);
            else
                continue;
            double contrast = decoder->contrast * factor;
            if (std::isfinite(contrast))
                decoder->contrast = contrast;
            break;
        }
        updateStatistics();
        if (autoBrightness)
            adjustBrightness();
        if (autoSaturation)
            adjustSaturation();
        if (clippedCount == 0)
            break;
    }
}

void ColourStatistics::leastClippingContrast() {
    auto clippedAt = [this](double contrast) {
        decoder->contrast = contrast;
        updateStatistics();
        if (autoBrightness)
            adjustBrightness();
        return clippedCount;
    };
    // A coarse scan from the top finds the least count and the highest
    // contrast having it; the step above it is then narrowed down, so the
    // picture stays as bright as that count allows.
    constexpr int steps = 64;
    int least = clippedAt(2.0);
    int best = steps;
    for (int i = steps - 1; i >= 1; --i) {
        int count = clippedAt(2.0 * i / steps);
        if (count < least) {
            least = count;
            best = i;
        }
    }
    double low = 2.0 * best / steps;
    double high = 2.0 * (best + 1) / steps;
    if (best < steps) {
        for (int round = 0; round < 24; ++round) {
            double middle = (low + high) * 0.5;
            if (clippedAt(middle) <= least)
                low = middle;
            else
                high = middle;
        }
    }
    clippedAt(low);
    clippingRemains = clippedCount > 0;
}

void ColourStatistics::recompute() {
    updateStatistics();
    autoAdjust();
}

bool ColourStatistics::setHue(double value) {
    decoder->hue = value;
    if (updating)
        return false;
    recompute();
    return true;
}

bool ColourStatistics::setSaturation(double value) {
    decoder->saturation = value;
    if (updating)
        return false;
    updateStatistics();
    autoContrastClipSearch();
    return true;
}

bool ColourStatistics::setContrast(double value) {
    decoder->contrast = value;
    if (updating)
        return false;
    updateStatistics();
    if (autoBrightness)
        adjustBrightness();
    if (autoSaturation)
        adjustSaturation();
    return true;
}

bool ColourStatistics::setBrightness(double value) {
    decoder->brightness = value;
    if (updating)
        return false;
    updateStatistics();
    return true;
}

void ColourStatistics::setFixPrimaries(bool checked) {
    decoder->fixPrimaries = checked;
    recompute();
}

void ColourStatistics::setAutoContrastMono(bool checked) {
    autoContrastMono = checked;
    if (checked)
        autoContrastClip = false;
    if (autoContrastMono)
        adjustContrastMono();
    if (autoBrightness)
        adjustBrightness();
}

void ColourStatistics::setAutoBrightness(bool checked) {
    autoBrightness = checked;
    if (autoContrastMono)
        adjustContrastMono();
    if (autoBrightness)
        adjustBrightness();
}

void ColourStatistics::setAutoSaturation(bool checked) {
    autoSaturation = checked;
    if (checked)
        adjustSaturation();
}

void ColourStatistics::setAutoContrastClip(bool checked) {
    autoContrastClip = checked;
    if (checked)
        autoContrastMono = false;
    autoContrastClipSearch();
}
