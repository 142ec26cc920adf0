#pragma once

// The composite signal level a CGA card puts out for one sample, given its
// RGBI colour, the colour of the sample before it and its carrier phase.
// Built from levels measured on the early card; the later card mixes those
// with a model of its four digital colour lines.
class CompositeTable {
public:
    // Index of a level: (previous << 6) | (colour << 2) | phase.
    static int index(int previous, int colour, int phase) {
        return ((previous << 6) & 0x3ff) | ((colour * 4) & 0x3f) | (phase & 3);
    }
    // The colour burst: colour 6 after colour 6, phases 0 to 3.
    static constexpr int burstIndex = 408;

    // Recomputes every level from newCGA.
    void build();

    int level(int previous, int colour, int phase) const {
        return levels[index(previous, colour, phase)];
    }
    // The low bytes of the four burst levels, in phase order, as the decoder
    // takes them.
    void burst(unsigned char out[4]) const {
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>(levels[burstIndex + i]);
    }

    bool newCGA = false;
    int levels[1024] = {};
};
