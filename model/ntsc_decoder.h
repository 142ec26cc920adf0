#pragma once

// The simulated NTSC television that watches the card's composite output.
//
// Signals have four samples per colour-carrier cycle; each sample has a
// carrier phase 0 to 3. A constant colour of luma Y and chroma (U, V) reads
// Y + U, Y + V, Y - U, Y - V at phases 0 to 3. Decoding runs a seven-tap
// filter (1-4-7-8-7-4-1) and the NTSC YIQ matrices; encoding is its inverse.
//
// Every change of a setting must be followed by calculateBurst before the
// next conversion: the derived gains are only valid after it.
//
// The conversions are written as plain products evaluated in the order
// given, and the project builds with -ffp-contract=off, so that every build
// gives the same samples and pixels. Depends on nothing but the standard
// library: the matcher encodes its target with it.

#include <cstdint>

// A decoded colour on a 0 to 255 scale, not clamped.
struct NTSCColour {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// A sample or colour component as a byte: truncated toward zero and clamped to 0..255; a value
// that is not a number (contrast 0) gives 0. Encoded samples and decoded pixels are both made so.
inline std::uint8_t clampedByte(double value) {
    if (!(value > 0)) // also not a number
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<std::uint8_t>(value);
}

class NTSCDecoder {
public:
    // Derives the chroma gain, contrast2 and brightness2 from the settings
    // and the colour burst (four samples at phases 0 to 3: the composite
    // table's levels of colour 6 after colour 6). A burst that carries no
    // chroma gives no phase reference: the chroma gains are then left as
    // they were (contrast2 and brightness2 are still recomputed).
    void calculateBurst(const std::uint8_t burst[4]);

    // The colour of a luma sum y and chroma sums i, q as the filter gives
    // them (a constant colour gives y = 32 x luma, i and q = 16 x chroma).
    NTSCColour decode(int y, int i, int q) const;

    // The colour of the window s[0] to s[6], centred on s[3]; phase is the
    // carrier phase of s[0] (0 to 3).
    NTSCColour decodeSamples(const std::uint8_t s[7], int phase) const;
    NTSCColour decodeSamples(int s0, int s1, int s2, int s3, int s4, int s5, int s6,
                             int phase) const;

    // Writes n samples from n + 6 RGB pixels (3 bytes each: red, green,
    // blue). Sample k is centred on pixel k + 3 and has carrier phase
    // (k + 1) mod 4. Values are truncated toward zero and clamped to
    // 0..255; a value that is not a number (contrast 0) is stored as 0.
    void encodeLine(std::uint8_t* output, const std::uint8_t* rgb, int n) const;

    // The same for any 3-byte red-green-blue pixel type (Vector3<Byte>).
    template <class Pixel> void encodeLine(std::uint8_t* output, const Pixel* input, int n) const {
        static_assert(sizeof(Pixel) == 3, "pixels are red, green, blue bytes");
        encodeLine(output, reinterpret_cast<const std::uint8_t*>(input), n);
    }

    // Settings.
    bool fixPrimaries = false;
    double hue = 0;        // degrees
    double saturation = 1; // chroma gain factor
    double contrast = 1;   // luma and chroma gain factor
    double brightness = 0; // black-level offset, 1 = full scale

    // Derived by calculateBurst.
    double chromaGainI = 0; // real part of the complex chroma gain
    double chromaGainQ = 0; // imaginary part
    double contrast2 = 0;   // contrast / 32
    double brightness2 = 0; // brightness x 256
};
