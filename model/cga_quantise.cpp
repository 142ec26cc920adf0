#include "model/cga_matcher.h"
#include "model/pattern_set.h"

// The direct conversion to the 16 RGBI colours, used when matching is off.

namespace {

const int rgbiColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Squared distances below this stop the search early (42 squared).
constexpr int nearEnough = 1764;
// A pixel this far from its colour (squared) needs the composite match.
constexpr int matchDistance = 675;

} // namespace

void CGAMatcher::quantise() {
    Byte border =
        settings_.mode == Mode::graphics1bpp ? 0 : static_cast<Byte>(settings_.background & 15);
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        const Vector3<Byte>* in = picture.row(y);
        Byte* out = colourPlane_.row(y);
        for (int k = 0; k < 7; ++k) {
            out[k] = border;
            out[width + 7 + k] = border;
        }
        for (int x = 0; x < width; ++x) {
            int best = 0;
            int bestDistance = 0x7fffffff;
            for (int c = 0; c < 16; ++c) {
                int dr = in[x].x - rgbiColours[c][0];
                int dg = in[x].y - rgbiColours[c][1];
                int db = in[x].z - rgbiColours[c][2];
                int distance = dr * dr + dg * dg + db * db;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = c;
                    if (distance < nearEnough)
                        break;
                }
            }
            out[x + 7] = static_cast<Byte>(best);
            if (bestDistance > largest)
                largest = bestDistance;
        }
    }

    if (observer != nullptr) {
        PatternSet& patterns = observer->patternSet();
        patterns.clear();
        for (int y = 0; y < height; ++y) {
            const Byte* row = colourPlane_.row(y);
            std::uint32_t key = 0;
            for (int k = 0; k < width + 14; ++k) {
                key = (key >> 4) | (static_cast<std::uint32_t>(row[k]) << 28);
                // The observer of columns k - 7 to k, recorded with the phase
                // of its second-oldest colour, where the statistics start
                // decoding it.
                if (k >= 7)
                    patterns.insert(key, (k + 2) & 3);
            }
        }
    }

    if (!decided_) {
        decided_ = true;
        matchOn_ = largest >= matchDistance;
        if (matchOn_) {
            startMatch();
            return;
        }
    }
    active = false;
}
