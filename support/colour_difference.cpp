/*
 * Converts colours to L*a*b* and measures the distance between two of them. 8-bit codes are
 * masked, looked up in one shared table and passed on to the linear-light conversion, so pixels
 * and averaged colours take the same path from there. The difference function works on finished
 * L*a*b* values and keeps no state.
 */
#include "support/colour_difference.h"

#include <array>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * (pi / 180);
}

// The sRGB transfer curve undone: 8-bit code to linear light 0 to 1.
const std::array<double, 256>& linearTable() {
    // Built on the first call, which C++ makes safe between threads; later calls only read it.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> result{};
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            result[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return result;
    }();
    return table;
}

// The cube root of L*a*b*, with its straight segment near black.
double labCurve(double t) {
    constexpr double delta = 6.0 / 29;
    // The two pieces meet at t = delta cubed, where both give 6/29. At t = 0 the line gives 4/29,
    // so black gets lightness 116 * 4/29 - 16 = 0.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29;
}

} // namespace

LabColour labFromSRGB(int red, int green, int blue) {
    const std::array<double, 256>& linear = linearTable();
    // The mask keeps the index inside the table by wrapping, not clamping: 256 reads entry 0 and
    // -1 reads entry 255.
    return labFromLinear(linear[red & 255], linear[green & 255], linear[blue & 255]);
}

double linearFromSRGB(int code) {
    return linearTable()[code & 255];
}

LabColour labFromLinear(double r, double g, double b) {
    // Linear sRGB to XYZ, and the D65 white that sRGB's white maps to.
    double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    double fx = labCurve(x / 0.95047);
    double fy = labCurve(y / 1.00000);
    double fz = labCurve(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ciede2000(const LabColour& first, const LabColour& second) {
    auto pow7 = [](double v) { return v * v * v * v * v * v * v; };
    const double pow25To7 = pow7(25);

    // Stretch a* for neutral colours, where the hue of the original formula was too coarse.
    double c1 = std::hypot(first.a, first.b);
    double c2 = std::hypot(second.a, second.b);
    double cMean = (c1 + c2) / 2;
    // g falls from 0.5 at zero chroma towards 0 for vivid colours.
    double g = 0.5 * (1 - std::sqrt(pow7(cMean) / (pow7(cMean) + pow25To7)));
    double a1 = (1 + g) * first.a;
    double a2 = (1 + g) * second.a;
    double c1Prime = std::hypot(a1, first.b);
    double c2Prime = std::hypot(a2, second.b);

    // Hue angles in degrees, 0 to 360; an achromatic colour has hue 0.
    auto hueOf = [](double a, double b) {
        if (a == 0 && b == 0)
            return 0.0;
        double h = std::atan2(b, a) * (180 / pi);
        return h < 0 ? h + 360 : h;
    };
    double h1 = hueOf(a1, first.b);
    double h2 = hueOf(a2, second.b);

    double deltaL = second.lightness - first.lightness;
    double deltaC = c2Prime - c1Prime;
    double chromaProduct = c1Prime * c2Prime;
    double deltaHue = 0;
    if (chromaProduct != 0) {
        deltaHue = h2 - h1;
        // Take the short way round the circle: hues 350 and 10 give -340, which becomes 20.
        if (deltaHue > 180)
            deltaHue -= 360;
        else if (deltaHue < -180)
            deltaHue += 360;
    }
    double deltaH = 2 * std::sqrt(chromaProduct) * std::sin(radians(deltaHue / 2));

    double lMean = (first.lightness + second.lightness) / 2;
    double cPrimeMean = (c1Prime + c2Prime) / 2;
    // With an achromatic colour the sum stands as the mean: its hue is 0, leaving the other
    // colour's hue.
    double hMean = h1 + h2;
    if (chromaProduct != 0) {
        // Hues 350 and 4 lie 346 apart and sum to 354, so the mean is 357, not 177.
        if (std::fabs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else if (h1 + h2 < 360)
            hMean = (h1 + h2 + 360) / 2;
        else
            hMean = (h1 + h2 - 360) / 2;
    }

    double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean)) +
               0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    double deltaTheta = 30 * std::exp(-((hMean - 275) / 25) * ((hMean - 275) / 25));
    double rotationC = 2 * std::sqrt(pow7(cPrimeMean) / (pow7(cPrimeMean) + pow25To7));
    double lOffset = (lMean - 50) * (lMean - 50);
    double sL = 1 + 0.015 * lOffset / std::sqrt(20 + lOffset);
    double sC = 1 + 0.045 * cPrimeMean;
    double sH = 1 + 0.015 * cPrimeMean * t;
    double rotation = -std::sin(radians(2 * deltaTheta)) * rotationC;

    double l = deltaL / sL;
    double c = deltaC / sC;
    double h = deltaH / sH;
    // rotation stays between -1.74 and 0, so the cross term cannot make the sum negative beyond
    // rounding. Swapping the colours flips both c and h, leaving their product unchanged.
    return std::sqrt(l * l + c * c + h * h + rotation * c * h);
}
