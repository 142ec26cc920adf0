#pragma once

// The refine search's perceptual error of a graphics scanline, tabulated. In the graphics
// options a position is four samples and a decoded pixel depends on eight consecutive samples
// (seven signal samples, each of two colours), so pixel x depends only on its offset x mod 4 and
// on the candidates of its own position and the ones on either side. For one option that is
// 4 x 17^3 possible colours (16 candidates and the border), decoded once (GraphicsColours);
// their differences from the input pixels are remembered (GraphicsLine), so that a sweep
// trying every candidate at every position decodes nothing and computes few differences
// twice.
//
// The terms are LineObjective's, to the last unit: a row scored here and the same row's colours
// scored by LineObjective (perceptual, or pixel without the blurred terms) give the same sum.

#include "model/line_objective.h"
#include "support/colour_difference.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstdint>
#include <vector>

class CompositeTable;
class NTSCDecoder;

class GraphicsColours {
public:
    // Candidate index of the border (the colour outside the matched samples).
    static constexpr int border = 16;

    // samples: the four sample colours of candidates 0 to 15, then the border's.
    void build(int option, const CompositeTable& table, const NTSCDecoder& decoder,
               const Byte samples[17][4]);
    int option() const { return optionNumber; }
    // The colour of a pixel at offset o of its position, given the candidates of the position
    // on its left, its own and the one on its right.
    int colourAt(int o, int left, int own, int right) const {
        return ids[static_cast<std::size_t>(((o * 17 + left) * 17 + own) * 17 + right)];
    }
    const LabColour& lab(int id) const { return labs[static_cast<std::size_t>(id)]; }
    const LinearColour& linear(int id) const { return linears[static_cast<std::size_t>(id)]; }
    // The lowest candidate whose samples 0 to k - 1 (head) or k to 3 (tail) are f's: the pixels
    // of the positions either side see only those samples of a candidate.
    int sameHead(int k, int f) const { return heads[k][f]; }
    int sameTail(int k, int f) const { return tails[k][f]; }

private:
    int optionNumber = -1;
    std::vector<unsigned short> ids;
    std::vector<LabColour> labs;
    std::vector<LinearColour> linears;
    unsigned char heads[5][16] = {};
    unsigned char tails[5][16] = {};
};

class GraphicsLine {
public:
    // Takes the input line (width pixels) and the number of positions the match fills (four
    // samples each; the samples beyond them are the border); without blurred, the blurred terms
    // are left out (LineObjective's pixel measure) and stay 0.
    void prepare(const Vector3<Byte>* input, int width, int positions, bool blurred = true);
    // Scores the line with these candidates (one per position) and keeps its terms.
    std::int64_t score(const GraphicsColours& colours, const int* candidates);

    // The kept terms that a change at position p can alter.
    std::int64_t keptWindow(int p) const;
    // The pixel terms of that window if position p took candidate f, everything else as kept,
    // for every candidate f but current at once: sums[f] gains them, and trial slot f keeps
    // the decoded colours for trialBlur. A pixel's colour depends on only some of the
    // candidate's samples (the neighbours' pixels on a few), so the trials share most colours:
    // each distinct colour of a pixel is looked up once, and the differences still missing
    // are computed in full batches.
    void trialAllPixels(int p, int current, std::int64_t sums[16]);
    // The blurred terms of the same window for the trial in slot; scoring stops once the sum
    // reaches bound (the result is then at least bound).
    std::int64_t trialBlur(int p, int slot, std::int64_t bound);
    // Position p takes candidate f: its window's terms are scored and kept.
    void commit(int p, int f);
    std::int64_t total() const;

private:
    int candidateAt(int position) const {
        return candidates[static_cast<std::size_t>(position + 1)];
    }
    // The pixel terms of pixels low to high - 1 (at most changedPixels) for decoded colours
    // chosen[x - low], to out[x - low]; returns their sum.
    std::int64_t pixelTerms(int low, int high, const int* chosen, std::int64_t* out);
    void pixelRange(int p, int& low, int& high) const;
    void blurRange(int p, int& low, int& high) const;

    const GraphicsColours* colours = nullptr;
    int width = 0;
    bool blurred = true;
    int positions = 0;
    std::vector<int> candidates; // position p at p + 1; the border around them
    std::vector<std::uint32_t> inputKeys;
    std::vector<LabColour> inputLab;
    std::vector<LabColour> inputBlurLab;
    std::vector<int> ids;
    std::vector<LinearColour> linear;
    std::vector<std::int64_t> terms;
    std::vector<std::int64_t> blurTerms;

    // Trials: the decoded colours and pixel terms of the changed pixels, per slot.
    static constexpr int changedPixels = 11;
    int trialIds[16][changedPixels] = {};
    std::vector<LinearColour> trialLinear;

    // Differences already computed: input colour, option and decoded colour.
    struct MemoEntry {
        std::uint64_t key = 0;
        std::int64_t term = 0;
    };
    std::vector<MemoEntry> memo;
    // Pixel terms not remembered, to compute together: pixel, decoded colour, and the place in
    // the caller's array the term goes to.
    struct TermRequests {
        static constexpr int most = 16 * changedPixels;
        int pixel[most];
        int id[most];
        int place[most];
        std::uint64_t key[most];
        MemoEntry* entry[most];
        int count = 0;
    };
    // Pixel x's term for decoded colour id into out[place] if remembered, else a request.
    void lookUp(int x, int id, int place, std::int64_t* out, TermRequests& requests);
    // The requested terms four at a time, into out and the memo.
    void computeTerms(const TermRequests& requests, std::int64_t* out);
};
