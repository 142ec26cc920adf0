// How far apart two colours look: sRGB to CIE L*a*b* (D65) and the CIEDE2000 difference.
#pragma once

struct LabColour {
    double lightness = 0; // L*, 0 (black) to 100 (white)
    double a = 0;         // a*, green (negative) to red (positive)
    double b = 0;         // b*, blue (negative) to yellow (positive)
};

// An 8-bit sRGB colour in L*a*b*, through linear RGB and CIE XYZ with the D65 white point.
LabColour labFromSRGB(int red, int green, int blue);

// The linear light (0 to 1) of an 8-bit sRGB code.
double linearFromSRGB(int code);

// A linear-light RGB colour (components 0 to 1) in L*a*b*: what labFromSRGB does after the
// transfer curve, for colours that are averages of pixels (a blur is taken in linear light).
LabColour labFromLinear(double red, double green, double blue);

// The CIEDE2000 colour difference with the parametric factors kL = kC = kH = 1.
double ciede2000(const LabColour& first, const LabColour& second);
