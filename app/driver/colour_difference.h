// How far apart two colours look: sRGB to CIE L*a*b* (D65) and the CIEDE2000 difference.
#pragma once

struct LabColour {
    double lightness = 0; // L*, 0 (black) to 100 (white)
    double a = 0;         // a*, green (negative) to red (positive)
    double b = 0;         // b*, blue (negative) to yellow (positive)
};

// An 8-bit sRGB colour in L*a*b*, through linear RGB and CIE XYZ with the D65 white point.
LabColour labFromSRGB(int red, int green, int blue);

// The CIEDE2000 colour difference with the parametric factors kL = kC = kH = 1.
double ciede2000(const LabColour& first, const LabColour& second);
