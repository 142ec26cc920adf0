/*
 * Fills the 1024 composite levels that the rest of the model looks up by previous colour, current
 * colour and phase. Red, green, blue and phase select a measured level, and the intensity bit adds
 * the response of its own line. The later card weighs that same measured level against the
 * responses of all four lines. The levels are zero until the first build, and changing newCGA has
 * no effect on them until build runs again.
 */
#include "model/composite_table.h"

namespace {

// Response of one colour line, indexed by (current bit << 1) | previous bit.
const double lineResponse[4] = {0.0, 0.04793223738670349, 0.15110087022185326, 0.18384206667542458};

// Levels measured on the early card, indexed by the R, G, B bits of the
// previous and current colours and the phase:
// ((previous & 7) << 5) | ((current & 7) << 2) | phase.
const unsigned char measured[256] = {
    65,  11,  62,  6,   121, 87,  63,  6,   60,  9,   120, 65,  61,  59,  129, 5,   121, 6,   58,
    58,  134, 65,  62,  6,   57,  9,   108, 72,  126, 72,  125, 77,  60,  98,  160, 6,   113, 195,
    194, 8,   53,  94,  218, 64,  56,  152, 225, 5,   118, 90,  147, 56,  115, 154, 156, 0,   52,
    92,  197, 73,  107, 156, 213, 62,  119, 10,  97,  122, 178, 77,  60,  87,  119, 12,  174, 205,
    119, 58,  135, 88,  185, 6,   54,  158, 194, 67,  57,  87,  114, 10,  101, 168, 181, 67,  114,
    160, 64,  8,   156, 109, 121, 73,  177, 122, 58,  8,   244, 207, 65,  58,  251, 137, 127, 5,
    141, 156, 126, 58,  144, 97,  57,  7,   189, 168, 106, 55,  201, 162, 163, 124, 62,  10,  185,
    159, 59,  8,   135, 104, 128, 80,  119, 142, 140, 5,   241, 141, 59,  57,  210, 160, 61,  5,
    137, 108, 103, 61,  177, 140, 110, 65,  59,  107, 124, 4,   180, 201, 122, 6,   52,  104, 194,
    77,  55,  159, 197, 3,   130, 128, 121, 51,  174, 197, 123, 3,   52,  100, 162, 62,  101, 156,
    171, 51,  173, 11,  60,  113, 199, 93,  58,  77,  167, 11,  118, 196, 132, 63,  129, 74,  255,
    9,   54,  195, 192, 55,  59,  74,  183, 14,  103, 199, 206, 74,  118, 154, 153, 108, 156, 105,
    255, 202, 188, 123, 143, 107, 246, 203, 164, 208, 250, 129, 209, 103, 148, 157, 253, 195, 171,
    120, 163, 106, 196, 207, 245, 202, 249, 208,
};

// Picks out one colour bit of both samples. A line that has just come on reads entry 2 and one
// that has just gone off reads entry 1, so the result depends on the direction of the change.
double response(int previous, int current, int bit) {
    return lineResponse[(((current >> bit) & 1) << 1) | ((previous >> bit) & 1)];
}

} // namespace

void CompositeTable::build() {
    for (int i = 0; i < 1024; ++i) {
        // Undoes the packing of CompositeTable::index; the two must change together.
        int previous = (i >> 6) & 15;
        int current = (i >> 2) & 15;
        int phase = i & 3;
        // The measurements do not cover intensity, so colours 6 and 14 share an entry. Colour 6
        // after 6 at phase 0 reads entry 192 + 24 = 216.
        int m = measured[((previous & 7) << 5) | ((current & 7) << 2) | phase];
        double v = 0.070565 + m * 0.656981 * 0.00390625;
        double rI = response(previous, current, 3);
        double x;
        // For black after black at phase 0 the entry is 65: 0.0706 + 65 x 0.656981 / 256 = 0.2374,
        // times 256 is 60.77, kept as 60.
        if (!newCGA)
            x = (v + rI) * 256;
        else {
            double rR = response(previous, current, 2);
            double rG = response(previous, current, 1);
            double rB = response(previous, current, 0);
            // The five weights 0.29, 0.32, 0.1, 0.22 and 0.07 add up to 1.
            x = (v * 1.3888888888888888 * 0.29 + rI * 3.571428571428571 * 0.32 +
                 rR * 3.571428571428571 * 0.1 + rG * 3.571428571428571 * 0.22 +
                 rB * 3.571428571428571 * 0.07) *
                256;
        }
        // The cast drops the fraction instead of rounding; the tests expect these truncated
        // values.
        int level = static_cast<int>(x);
        if (level < 0)
            level = 0;
        if (level > 255)
            level = 255;
        levels[i] = level;
    }
}
