#include "model/ntsc_decoder.h"

#include <cmath>

// The products below are written out with four multiplications each and
// evaluated in the order the formulas give; with contraction off they give
// the same doubles on every build.

void NTSCDecoder::calculateBurst(const std::uint8_t burst[4]) {
    int a = burst[0] - burst[2];
    int b = burst[1] - burst[3];
    contrast2 = contrast * 0.03125;
    brightness2 = brightness * 256;
    // No chroma in the burst: no phase reference, keep the gains we had
    // rather than divide by zero.
    if (a == 0 && b == 0)
        return;
    double theta = (hue * 0.002777777777777778 + 0.3416666666666667) * 6.283185307179586;
    double m = 16 * std::sqrt(static_cast<double>(a * a + b * b));
    double c = std::cos(theta);
    double s = std::sin(theta);
    chromaGainI = (-a * c - b * s) * saturation * contrast / m;
    chromaGainQ = (b * c - a * s) * saturation * contrast / m;
}

NTSCColour NTSCDecoder::decode(int y, int i, int q) const {
    double luma = y * contrast2 + brightness2;
    double ci = i * chromaGainI - q * chromaGainQ;
    double cq = i * chromaGainQ + q * chromaGainI;
    double r = luma + 0.9563 * ci + 0.621 * cq;
    double g = luma - 0.2721 * ci - 0.6474 * cq;
    double b = luma - 1.1069 * ci + 1.7046 * cq;
    if (!fixPrimaries)
        return {r, g, b};
    return {1.5073 * r - 0.3725 * g - 0.0832 * b, -0.0275 * r + 0.935 * g + 0.067 * b,
            -0.0272 * r - 0.0401 * g + 1.1677 * b};
}

NTSCColour NTSCDecoder::decodeSamples(int s0, int s1, int s2, int s3, int s4, int s5, int s6,
                                      int phase) const {
    int y = s0 + 4 * s1 + 7 * s2 + 8 * s3 + 7 * s4 + 4 * s5 + s6;
    int p = s0 - 7 * s2 + 7 * s4 - s6;
    int n = 4 * s1 - 8 * s3 + 4 * s5;
    switch (phase & 3) {
    case 0:
        return decode(y, p, n);
    case 1:
        return decode(y, -n, p);
    case 2:
        return decode(y, -p, -n);
    default:
        return decode(y, n, -p);
    }
}

NTSCColour NTSCDecoder::decodeSamples(const std::uint8_t s[7], int phase) const {
    return decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], phase);
}

void NTSCDecoder::encodeLine(std::uint8_t* output, const std::uint8_t* rgb, int n) const {
    static const int weights[7] = {1, 4, 7, 8, 7, 4, 1};
    double k = 512 * chromaGainI;
    double l = 512 * chromaGainQ;
    double gain = k * k + l * l;
    double lumaScale = contrast2 * 32;
    for (int x = 0; x < n; ++x) {
        const std::uint8_t* p = rgb + 3 * x;
        int rSum = 0;
        int gSum = 0;
        int bSum = 0;
        for (int t = 0; t < 7; ++t) {
            rSum += weights[t] * p[3 * t];
            gSum += weights[t] * p[3 * t + 1];
            bSum += weights[t] * p[3 * t + 2];
        }
        double rs = rSum;
        double gs = gSum;
        double bs = bSum;
        if (fixPrimaries) {
            double r = 0.6689 * rs + 0.2679 * gs + 0.0323 * bs;
            double g = 0.0185 * rs + 1.0743 * gs - 0.0603 * bs;
            double b = 0.0162 * rs + 0.0431 * gs + 0.8551 * bs;
            rs = r;
            gs = g;
            bs = b;
        }
        double ye = ((0.299 * rs + 0.587 * gs + 0.114 * bs) * 0.03125 - brightness2) / lumaScale;
        double ie = 0.596 * rs - 0.275 * gs - 0.321 * bs;
        double qe = 0.212 * rs - 0.528 * gs + 0.311 * bs;
        // A set turned down to no colour (saturation 0) shows luma alone: encode no chroma
        // rather than 0/0, which would lose the luma of every sample too.
        double u = gain != 0 ? (ie * k + qe * l) / gain : 0;
        double v = gain != 0 ? (qe * k - ie * l) / gain : 0;
        double value;
        switch ((x + 1) & 3) {
        case 0:
            value = ye + u;
            break;
        case 1:
            value = ye + v;
            break;
        case 2:
            value = ye - u;
            break;
        default:
            value = ye - v;
            break;
        }
        output[x] = clampedByte(value);
    }
}
