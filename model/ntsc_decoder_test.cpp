#include "model/ntsc_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A burst with chroma in both differences, so both gain parts matter.
const std::uint8_t testBurst[4] = {120, 90, 40, 70};

NTSCDecoder makeDecoder(double hue = 0, double saturation = 1, double contrast = 1,
                        double brightness = 0, bool fixPrimaries = false) {
    NTSCDecoder decoder;
    decoder.hue = hue;
    decoder.saturation = saturation;
    decoder.contrast = contrast;
    decoder.brightness = brightness;
    decoder.fixPrimaries = fixPrimaries;
    decoder.calculateBurst(testBurst);
    return decoder;
}

// I and Q of a decoded colour, recovered exactly from its red and green
// differences to the grey of the same luma by inverting the decode matrix.
void chroma(const NTSCColour& c, const NTSCColour& grey, double& i, double& q) {
    double r = c.red - grey.red, g = c.green - grey.green;
    // r = 0.9563 i + 0.621 q, g = -0.2721 i - 0.6474 q.
    double determinant = 0.9563 * -0.6474 - 0.621 * -0.2721;
    i = (r * -0.6474 - 0.621 * g) / determinant;
    q = (0.9563 * g + 0.2721 * r) / determinant;
}

// Encodes a row of one colour: n samples from n + 6 pixels.
std::vector<std::uint8_t> encodeConstant(const NTSCDecoder& decoder, std::uint8_t r, std::uint8_t g,
                                         std::uint8_t b, int n) {
    std::vector<std::uint8_t> pixels;
    for (int x = 0; x < n + 6; ++x) {
        pixels.push_back(r);
        pixels.push_back(g);
        pixels.push_back(b);
    }
    std::vector<std::uint8_t> samples(n);
    decoder.encodeLine(samples.data(), pixels.data(), n);
    return samples;
}

} // namespace

TEST(NTSCDecoder, FlatSignalDecodesToGrey) {
    NTSCDecoder decoder = makeDecoder();
    for (int v : {0, 1, 77, 128, 254, 255}) {
        SCOPED_TRACE(v);
        for (int phase = 0; phase < 4; ++phase) {
            NTSCColour c = decoder.decodeSamples(v, v, v, v, v, v, v, phase);
            EXPECT_EQ(c.red, v);
            EXPECT_EQ(c.green, v);
            EXPECT_EQ(c.blue, v);
        }
    }
}

TEST(NTSCDecoder, DerivedSettings) {
    NTSCDecoder decoder = makeDecoder(0, 1, 2, 0.5);
    EXPECT_EQ(decoder.contrast2, 2 * 0.03125);
    EXPECT_EQ(decoder.brightness2, 128);
    // The gain's magnitude is saturation x contrast / 16 whatever the burst.
    double magnitude = std::hypot(decoder.chromaGainI, decoder.chromaGainQ);
    EXPECT_NEAR(magnitude, 2.0 / 16, 1e-12);
}

TEST(NTSCDecoder, EncodeDecodeRoundTrip) {
    struct Case {
        double hue, saturation, contrast, brightness;
        bool fixPrimaries;
        std::uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, 1, 1, 0, false, 200, 100, 50},          {0, 1, 1, 0, false, 128, 128, 128},
        {45, 1, 1, 0, false, 60, 180, 90},          {-120, 0.8, 1, 0, false, 90, 100, 170},
        {0, 2, 1.5, 0, false, 120, 110, 100},       {10, 1, 0.8, 0.1, false, 140, 90, 160},
        {0, 1, 1, 0, true, 150, 120, 100},          {170, 1.2, 1.1, -0.05, true, 90, 140, 120},
        {-180, 0.3, 2, -0.2, false, 100, 100, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "hue " << c.hue << " saturation " << c.saturation << " contrast "
                     << c.contrast << " brightness " << c.brightness << " fix " << c.fixPrimaries
                     << " colour " << int(c.r) << "," << int(c.g) << "," << int(c.b));
        NTSCDecoder decoder =
            makeDecoder(c.hue, c.saturation, c.contrast, c.brightness, c.fixPrimaries);
        const int n = 24;
        std::vector<std::uint8_t> samples = encodeConstant(decoder, c.r, c.g, c.b, n);
        for (std::uint8_t s : samples) {
            // Keep to settings whose samples stay inside the range.
            ASSERT_GT(s, 0);
            ASSERT_LT(s, 255);
        }
        for (int k = 0; k + 7 <= n; ++k) {
            SCOPED_TRACE(k);
            NTSCColour d = decoder.decodeSamples(&samples[k], (k + 1) & 3);
            // Truncation of the samples and the four-decimal matrices allow
            // a few units.
            EXPECT_NEAR(d.red, c.r, 3);
            EXPECT_NEAR(d.green, c.g, 3);
            EXPECT_NEAR(d.blue, c.b, 3);
        }
    }
}

TEST(NTSCDecoder, QuarterTurnOfHue) {
    const int windows[][7] = {
        {10, 200, 30, 180, 60, 90, 120},
        {255, 0, 255, 0, 255, 0, 255},
        {50, 60, 70, 80, 90, 100, 110},
    };
    for (double hue : {0.0, 33.0, -150.0}) {
        NTSCDecoder before = makeDecoder(hue, 1.3, 0.9);
        NTSCDecoder after = makeDecoder(hue + 90, 1.3, 0.9);
        // The complex gain is turned by j.
        EXPECT_NEAR(after.chromaGainI, -before.chromaGainQ, 1e-12);
        EXPECT_NEAR(after.chromaGainQ, before.chromaGainI, 1e-12);
        for (const auto& w : windows) {
            for (int phase = 0; phase < 4; ++phase) {
                SCOPED_TRACE(testing::Message() << "hue " << hue << " phase " << phase);
                int y = w[0] + 4 * w[1] + 7 * w[2] + 8 * w[3] + 7 * w[4] + 4 * w[5] + w[6];
                NTSCColour grey = before.decode(y, 0, 0);
                double i0, q0, i1, q1;
                chroma(before.decodeSamples(w[0], w[1], w[2], w[3], w[4], w[5], w[6], phase), grey,
                       i0, q0);
                chroma(after.decodeSamples(w[0], w[1], w[2], w[3], w[4], w[5], w[6], phase), grey,
                       i1, q1);
                double tolerance = 1e-9;
                EXPECT_NEAR(i1, -q0, tolerance);
                EXPECT_NEAR(q1, i0, tolerance);
            }
        }
    }
}

TEST(NTSCDecoder, EncodedSamplesTruncateAndClamp) {
    // A huge chroma gain makes the chroma part of every sample negligible,
    // so a grey row encodes to (grey - 256 x brightness) / contrast.
    struct Case {
        std::uint8_t grey;
        double brightness;
        int expected;
    };
    const Case cases[] = {
        {0, 0.9 / 256, 0},       // -0.9 truncates to 0
        {0, 50.0 / 256, 0},      // -50 clamps to 0
        {255, 0.1 / 256, 254},   // 254.9 truncates to 254
        {255, -0.5 / 256, 255},  // 255.5 is 255
        {255, -40.0 / 256, 255}, // 295 clamps to 255
        {100, 0.5 / 256, 99},    // 99.5 truncates to 99
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.grey) << " brightness " << c.brightness * 256);
        NTSCDecoder decoder = makeDecoder(0, 1e9, 1, c.brightness);
        for (std::uint8_t s : encodeConstant(decoder, c.grey, c.grey, c.grey, 8))
            EXPECT_EQ(s, c.expected);
    }
}

TEST(NTSCDecoder, ContrastZeroEncodesNotANumberAsZero) {
    NTSCDecoder decoder = makeDecoder(0, 1, 0, 0);
    for (std::uint8_t s : encodeConstant(decoder, 0, 0, 0, 8))
        EXPECT_EQ(s, 0);
    // Other colours give infinities of either sign, which clamp.
    std::vector<std::uint8_t> samples = encodeConstant(decoder, 200, 30, 90, 8);
    for (std::uint8_t s : samples)
        EXPECT_TRUE(s == 0 || s == 255) << int(s);
}

TEST(NTSCDecoder, SaturationZeroEncodesLumaAlone) {
    NTSCDecoder decoder = makeDecoder(0, 0, 1, 0);
    // Luma of (200, 30, 90) is 87.67: every phase carries it, with no chroma.
    for (std::uint8_t s : encodeConstant(decoder, 200, 30, 90, 8))
        EXPECT_NEAR(s, 87.67, 1.0);
}

TEST(NTSCDecoder, BurstWithoutChromaKeepsGains) {
    NTSCDecoder decoder = makeDecoder(20, 1.5, 1.2, 0.1);
    double gainI = decoder.chromaGainI;
    double gainQ = decoder.chromaGainQ;
    decoder.contrast = 2;
    decoder.brightness = -0.25;
    const std::uint8_t flat[4] = {90, 30, 90, 30};
    decoder.calculateBurst(flat);
    EXPECT_EQ(decoder.chromaGainI, gainI);
    EXPECT_EQ(decoder.chromaGainQ, gainQ);
    EXPECT_EQ(decoder.contrast2, 2 * 0.03125);
    EXPECT_EQ(decoder.brightness2, -64);
    // A fresh decoder that never saw a burst stays finite too.
    NTSCDecoder fresh;
    fresh.calculateBurst(flat);
    NTSCColour c = fresh.decodeSamples(10, 200, 30, 180, 60, 90, 120, 1);
    EXPECT_TRUE(std::isfinite(c.red) && std::isfinite(c.green) && std::isfinite(c.blue));
}

TEST(NTSCDecoder, ConstantSignalWindowsAgree) {
    // Y + U, Y + V, Y - U, Y - V at phases 0 to 3; sample x has phase
    // (x + 1) mod 4, as in a decoded signal row.
    const int y = 110, u = 35, v = -20;
    const int byPhase[4] = {y + u, y + v, y - u, y - v};
    std::vector<int> signal;
    for (int x = 0; x < 20; ++x)
        signal.push_back(byPhase[(x + 1) & 3]);
    for (bool fix : {false, true}) {
        NTSCDecoder decoder = makeDecoder(15, 1.1, 1, 0, fix);
        auto at = [&](int x) {
            const int* s = &signal[x];
            return decoder.decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], (x + 1) & 3);
        };
        NTSCColour first = at(0);
        for (int x = 1; x + 7 <= 20; ++x) {
            SCOPED_TRACE(x);
            NTSCColour c = at(x);
            EXPECT_NEAR(c.red, first.red, 1e-9);
            EXPECT_NEAR(c.green, first.green, 1e-9);
            EXPECT_NEAR(c.blue, first.blue, 1e-9);
        }
    }
}

// The decode matrix is the inverse of the NTSC encoding matrix RGB -> YIQ: encoding what it
// decodes gives back the luma and the gained chroma, to the four digits the matrices carry.
TEST(NTSCDecoder, DecodeInvertsTheStandardEncodingMatrix) {
    struct Case {
        double y, i, q;      // the filtered sums decode takes
        double gainI, gainQ; // the chroma gain
    };
    const Case cases[] = {
        {3200, 20, -40, 0.5, 0}, {0, 100, 0, 0.25, 0},      {4096, 0, 100, 0.125, 0},
        {2048, -64, 32, 0, 0.3}, {1000, 50, 70, 0.2, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " " << c.i << " " << c.q);
        NTSCDecoder decoder;
        decoder.chromaGainI = c.gainI;
        decoder.chromaGainQ = c.gainQ;
        decoder.contrast2 = 0.03125;
        decoder.brightness2 = 10;
        NTSCColour rgb = decoder.decode(c.y, c.i, c.q);
        double y = 0.299 * rgb.red + 0.587 * rgb.green + 0.114 * rgb.blue;
        double i = 0.596 * rgb.red - 0.274 * rgb.green - 0.322 * rgb.blue;
        double q = 0.211 * rgb.red - 0.523 * rgb.green + 0.312 * rgb.blue;
        EXPECT_NEAR(y, c.y * 0.03125 + 10, 0.05);
        // The gain turns the chroma as a complex number: (gainI + j gainQ)(i + j q).
        double magnitude = std::hypot(i, q);
        double tolerance = 0.001 * std::hypot(c.i, c.q) + 0.05;
        EXPECT_NEAR(magnitude, std::hypot(c.gainI, c.gainQ) * std::hypot(c.i, c.q), tolerance);
        if (c.gainQ == 0) {
            EXPECT_NEAR(i, c.gainI * c.i, tolerance);
            EXPECT_NEAR(q, c.gainI * c.q, tolerance);
        }
    }
}

// Hand-checked against the primaries correction matrix.
TEST(NTSCDecoder, PrimariesCorrectionAppliesAfterTheMatrix) {
    NTSCDecoder decoder;
    decoder.chromaGainI = 0.5;
    decoder.chromaGainQ = 0;
    decoder.contrast2 = 0.03125;
    decoder.brightness2 = 10;
    NTSCColour c = decoder.decode(3200, 20, -40);
    decoder.fixPrimaries = true;
    NTSCColour f = decoder.decode(3200, 20, -40);
    EXPECT_NEAR(f.red, 1.5073 * c.red - 0.3725 * c.green - 0.0832 * c.blue, 1e-12);
    EXPECT_NEAR(f.green, -0.0275 * c.red + 0.935 * c.green + 0.067 * c.blue, 1e-12);
    EXPECT_NEAR(f.blue, -0.0272 * c.red - 0.0401 * c.green + 1.1677 * c.blue, 1e-12);
}

TEST(NTSCDecoder, ConstantColourSumsAndTheBurstReference) {
    // Y + U, Y + V, Y - U, Y - V at phases 0 to 3 filter to y = 32 Y, i = 16 U, q = 16 V,
    // whatever the phase of the window's first sample.
    NTSCDecoder decoder = makeDecoder(-35, 1.4, 0.8, 0.05);
    const int y = 100, u = 30, v = -12;
    const int byPhase[4] = {y + u, y + v, y - u, y - v};
    for (int phase = 0; phase < 4; ++phase) {
        SCOPED_TRACE(phase);
        int s[7];
        for (int k = 0; k < 7; ++k)
            s[k] = byPhase[(phase + k) & 3];
        NTSCColour c = decoder.decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], phase);
        NTSCColour expected = decoder.decode(32 * y, 16 * u, 16 * v);
        EXPECT_NEAR(c.red, expected.red, 1e-9);
        EXPECT_NEAR(c.green, expected.green, 1e-9);
        EXPECT_NEAR(c.blue, expected.blue, 1e-9);
    }

    // The burst itself, as a steady signal, decodes to chroma of half its amplitude times
    // saturation and contrast, at hue + 123 + 180 degrees: this pins the phase reference.
    const std::uint8_t bursts[][4] = {{138, 27, 85, 148}, {109, 64, 88, 113}, {120, 90, 40, 70}};
    const double pi = 3.14159265358979323846;
    for (const auto& burst : bursts) {
        for (double hue : {0.0, 40.0, -130.0}) {
            SCOPED_TRACE(testing::Message() << int(burst[0]) << " hue " << hue);
            NTSCDecoder d;
            d.hue = hue;
            d.saturation = 1.3;
            d.contrast = 0.9;
            d.calculateBurst(burst);
            int a = burst[0] - burst[2];
            int b = burst[1] - burst[3];
            double radius = std::sqrt(double(a * a + b * b)) / 2 * 1.3 * 0.9;
            double angle = (hue + 123 + 180) * pi / 180;
            int s[7];
            for (int k = 0; k < 7; ++k)
                s[k] = burst[k & 3];
            NTSCColour c = d.decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], 0);
            int luma = s[0] + 4 * s[1] + 7 * s[2] + 8 * s[3] + 7 * s[4] + 4 * s[5] + s[6];
            double i, q;
            chroma(c, d.decode(luma, 0, 0), i, q);
            EXPECT_NEAR(i, radius * std::cos(angle), 1e-9);
            EXPECT_NEAR(q, radius * std::sin(angle), 1e-9);
        }
    }
}
