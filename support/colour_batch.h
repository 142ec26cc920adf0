// Colour differences four at a time, in single precision, for the refine search's objective
// (tens of millions of differences per picture): CIEDE2000 and linear light to L*a*b* with no
// library function but the square root, on SSE2 where the compiler has it and in plain code
// otherwise. Every lane is computed alone with the same operations, so a difference does not
// depend on the others in its batch or on the platform: one pair computed alone (lane 0 of a
// batch) gives exactly what it gives in any batch.
#pragma once

#include "support/colour_difference.h"

struct LabBatch {
    float lightness[4];
    float a[4];
    float b[4];

    // Lane i takes colour, rounded to single precision.
    void set(int i, const LabColour& colour) {
        lightness[i] = static_cast<float>(colour.lightness);
        a[i] = static_cast<float>(colour.a);
        b[i] = static_cast<float>(colour.b);
    }
};

// out[i] = CIEDE2000 of first lane i and second lane i: within about 1e-3 (or 5e-5 of the
// difference) of ciede2000, the rounding of single precision. Exactly opposite hues, whose
// mean hue is undefined, go to ciede2000 itself.
void ciede2000Batch(const LabBatch& first, const LabBatch& second, float out[4]);

// labFromLinear of four linear-light colours (components 0 to about 1).
void labFromLinearBatch(const float red[4], const float green[4], const float blue[4],
                        LabBatch& out);

// One pair through the batch: ciede2000Batch's lane for it.
float ciede2000Single(const LabColour& first, const LabColour& second);
