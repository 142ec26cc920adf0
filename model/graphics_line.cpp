/*
 * Scores one scanline in the graphics options, and rescores it cheaply when a single position
 * changes. GraphicsColours::build decodes the colours an option can produce, and GraphicsLine then
 * works on small integer ids into that table. After prepare, score fills the kept candidates,
 * colours and terms. A sweep then compares keptWindow with trialAllPixels plus trialBlur, and
 * commit makes one change permanent. trialBlur reads the ids the latest trialAllPixels left in
 * trialIds, so the two must be called for the same position.
 */
#include "model/graphics_line.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/colour_batch.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// The memo has 2^15 = 32768 slots, and lookUp picks one from the top 15 bits of its hash.
constexpr int memoBits = 15;

} // namespace

// ---- The option's colours -----------------------------------------------------

void GraphicsColours::build(int option, const CompositeTable& table, const NTSCDecoder& decoder,
                            const Byte samples[17][4]) {
    optionNumber = option;
    // 4 * 17 * 17 * 17 is 19652 entries, so even if every entry had its own colour the ids would
    // fit an unsigned short.
    ids.assign(4 * 17 * 17 * 17, 0);
    labs.clear();
    linears.clear();
    for (int k = 0; k <= 4; ++k) {
        for (int f = 0; f < 16; ++f) {
            int head = 0, tail = 0;
            // Both searches end at f at the latest, since a candidate matches itself. With k = 0
            // the head is empty and with k = 4 the tail is, so all candidates then share number 0.
            while (!std::equal(samples[head], samples[head] + k, samples[f]))
                ++head;
            while (!std::equal(samples[tail] + k, samples[tail] + 4, samples[f] + k))
                ++tail;
            heads[k][f] = static_cast<unsigned char>(head);
            tails[k][f] = static_cast<unsigned char>(tail);
        }
    }
    // Combinations that decode to the same 8-bit colour share one id, which lets trials and the
    // memo share their terms too.
    std::unordered_map<std::uint32_t, int> known;
    const int* levels = table.levels;
    for (int o = 0; o < 4; ++o) {
        for (int left = 0; left < 17; ++left) {
            for (int own = 0; own < 17; ++own) {
                // At offset 0 the pixel ends before the right-hand position.
                for (int right = 0; right < 17; ++right) {
                    std::size_t index =
                        static_cast<std::size_t>(((o * 17 + left) * 17 + own) * 17 + right);
                    // The entry for right = 0 comes first in this loop, so it is already filled
                    // and lies exactly right places back.
                    if (o == 0 && right > 0) {
                        ids[index] = ids[index - static_cast<std::size_t>(right)];
                        continue;
                    }
                    // Sample x - 4 + k of pixel x = 4P + o is window[k]; the signal sample
                    // between two colours sounds at phase (x + k) mod 4.
                    Byte window[12];
                    for (int k = 0; k < 4; ++k) {
                        window[k] = samples[left][k];
                        window[4 + k] = samples[own][k];
                        window[8 + k] = samples[right][k];
                    }
                    // At o = 3 the eight samples are window[3] to window[10]: the last of the left
                    // position, all four of its own and the first three of the right.
                    const Byte* w = window + o;
                    int s[7];
                    for (int k = 0; k < 7; ++k)
                        s[k] = levels[((w[k] & 15) << 6) | ((w[k + 1] & 15) << 2) | ((o + k) & 3)];
                    NTSCColour c =
                        decoder.decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], o);
                    int red = clampedByte(c.red);
                    int green = clampedByte(c.green);
                    int blue = clampedByte(c.blue);
                    std::uint32_t key = static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
                    auto found = known.find(key);
                    if (found == known.end()) {
                        // The id is the size of labs before the push, so it is the index of the
                        // entry added next. labs and linears must grow together for one id to
                        // serve both.
                        found = known.emplace(key, static_cast<int>(labs.size())).first;
                        labs.push_back(labFromSRGB(red, green, blue));
                        linears.push_back(linearColourFromSRGB(red, green, blue));
                    }
                    ids[index] = static_cast<unsigned short>(found->second);
                }
            }
        }
    }
}

// ---- One line ------------------------------------------------------------------

void GraphicsLine::prepare(const Vector3<Byte>* input, int width_, int positions_, bool blurred_) {
    width = width_;
    blurred = blurred_;
    positions = positions_;
    std::size_t n = static_cast<std::size_t>(width);
    // Room for the position right of the last pixel's.
    candidates.assign(static_cast<std::size_t>((width + 3) / 4 + 3), GraphicsColours::border);
    inputKeys.resize(n);
    inputLab.resize(n);
    inputBlurLab.resize(n);
    ids.assign(n, 0);
    linear.assign(n, LinearColour{0, 0, 0});
    trialLinear.assign(n, LinearColour{0, 0, 0});
    terms.assign(n, 0);
    blurTerms.assign(n, 0);
    // The memo outlives the line: its key holds the input colour, the option and the decoded id,
    // not the pixel's place. This relies on an option's ids keeping their meaning as long as the
    // memo is used.
    if (memo.empty())
        memo.resize(std::size_t(1) << memoBits);
    std::vector<LinearColour> inputLinear(n);
    for (int x = 0; x < width; ++x) {
        const Vector3<Byte>& p = input[x];
        inputKeys[x] = static_cast<std::uint32_t>(p.x << 16 | p.y << 8 | p.z);
        // Pictures brought to the frame repeat pixels (doubled widths).
        if (x > 0 && inputKeys[x] == inputKeys[x - 1]) {
            inputLab[x] = inputLab[x - 1];
            inputLinear[x] = inputLinear[x - 1];
            continue;
        }
        inputLab[x] = labFromSRGB(p.x, p.y, p.z);
        inputLinear[x] = linearColourFromSRGB(p.x, p.y, p.z);
    }
    blurredLabs(inputLinear.data(), width, inputBlurLab.data());
}

// Inlined: a call for every distinct colour of a trial costs more than the lookup itself.
__attribute__((always_inline)) inline void
GraphicsLine::lookUp(int x, int id, int place, std::int64_t* out, TermRequests& requests) {
    // Key 0 is never used: the top bit is always set.
    std::uint64_t key = std::uint64_t(1) << 63 | std::uint64_t(inputKeys[x]) << 24 |
                        std::uint64_t(colours->option()) << 16 | static_cast<std::uint64_t>(id);
    // The id takes bits 0 to 15, the option starts at bit 16 and the input colour at bit 24, so
    // the option must stay below 256. Each key has just one slot, and a newer key replaces the
    // older one there.
    MemoEntry& entry = memo[(key * 0x9E3779B97F4A7C15ull) >> (64 - memoBits)];
    if (entry.key == key) {
        out[place] = entry.term;
        return;
    }
    // A key missed twice before computeTerms runs is requested twice, which costs time but gives
    // the same term. The entry pointers stay valid because the memo is not resized in between.
    int i = requests.count++;
    requests.pixel[i] = x;
    requests.id[i] = id;
    requests.place[i] = place;
    requests.key[i] = key;
    requests.entry[i] = &entry;
}

// Works through the requests in groups of four and writes each term both to the caller's array and
// to its memo slot. If two requests share a slot the later one stays, with key and term still
// matching.
__attribute__((always_inline)) inline void GraphicsLine::computeTerms(const TermRequests& requests,
                                                                      std::int64_t* out) {
    int count = requests.count;
    for (int first = 0; first < count; first += 4) {
        LabBatch input, decoded;
        for (int k = 0; k < 4; ++k) {
            // Spare lanes repeat the group's first request so that the batch has no unset input.
            // With six requests the second group holds 4, 5, 4, 4, and only the first two results
            // are stored.
            int i = first + k < count ? first + k : first;
            input.set(k, inputLab[requests.pixel[i]]);
            decoded.set(k, colours->lab(requests.id[i]));
        }
        float difference[4];
        ciede2000Batch(input, decoded, difference);
        for (int k = 0; k < 4 && first + k < count; ++k) {
            int i = first + k;
            std::int64_t term = perceptualTermOf(difference[k]);
            // Remembered only now: a pixel further on with the same key must not find the
            // slot before its term is there.
            requests.entry[i]->key = requests.key[i];
            requests.entry[i]->term = term;
            out[requests.place[i]] = term;
        }
    }
}

// Both chosen and out are indexed from low, not from the start of the line. The sum is taken only
// after computeTerms, because until then the places of missed terms are unset.
std::int64_t GraphicsLine::pixelTerms(int low, int high, const int* chosen, std::int64_t* out) {
    // The remembered ones first; the rest four at a time.
    TermRequests requests;
    for (int x = low; x < high; ++x)
        lookUp(x, chosen[x - low], x - low, out, requests);
    computeTerms(requests, out);
    std::int64_t sum = 0;
    for (int x = low; x < high; ++x)
        sum += out[x - low];
    return sum;
}

// Keeps a pointer to the colours, which the trials and commit use later, so the table must outlive
// them. Positions beyond those copied stay at the border that prepare put there.
std::int64_t GraphicsLine::score(const GraphicsColours& colours_, const int* chosen) {
    colours = &colours_;
    std::copy(chosen, chosen + positions, candidates.begin() + 1);
    for (int x = 0; x < width; ++x) {
        // Pixel 5, for example, is offset 1 of position 1 and takes its colour from the candidates
        // of positions 0, 1 and 2.
        int p = x >> 2;
        int id = colours->colourAt(x & 3, candidateAt(p - 1), candidateAt(p), candidateAt(p + 1));
        ids[x] = id;
        linear[x] = colours->linear(id);
    }
    // Goes in steps of 11 pixels to respect the limit of pixelTerms; a line of 640 ends with a
    // step of two.
    for (int x = 0; x < width; x += changedPixels) {
        int end = std::min(x + changedPixels, width);
        pixelTerms(x, end, ids.data() + x, terms.data() + x);
    }
    if (blurred)
        blurredTerms(inputBlurLab.data(), linear.data(), width, 0, width, blurTerms.data());
    return total();
}

// For p = 2 this gives pixels 5 to 15. Pixel 4 is at offset 0 and does not reach position 2, while
// pixel 15 still sees its last sample. At the line's ends the range is clipped.
void GraphicsLine::pixelRange(int p, int& low, int& high) const {
    // The pixels of position p and the next, and the last three of the one before.
    low = std::max(4 * p - 3, 0);
    high = std::min(4 * p + 8, width);
}

// A blurred pixel reads perceptualBlurRadius pixels on each side, so a change spreads that much
// further both ways.
void GraphicsLine::blurRange(int p, int& low, int& high) const {
    low = std::max(4 * p - 3 - perceptualBlurRadius, 0);
    high = std::min(4 * p + 8 + perceptualBlurRadius, width);
}

// Covers the same pixels as the trials, so a candidate's gain or loss is its trial sum minus this
// one, without rescoring the line.
std::int64_t GraphicsLine::keptWindow(int p) const {
    int low, high;
    pixelRange(p, low, high);
    std::int64_t sum = 0;
    for (int x = low; x < high; ++x)
        sum += terms[x];
    blurRange(p, low, high);
    for (int x = low; x < high; ++x)
        sum += blurTerms[x];
    return sum;
}

// Adds to sums without clearing them, and leaves both sums[current] and trial slot current
// untouched. It changes no kept state, but score must have run first.
void GraphicsLine::trialAllPixels(int p, int current, std::int64_t sums[16]) {
    int low, high;
    pixelRange(p, low, high);
    // Left unclipped so that a pixel's slot in the trial arrays does not depend on the line's
    // edge: for p = 0 it is -3, and pixel 0 sits in slot 3. trialBlur must use the same origin.
    int first = 4 * p - 3;
    // The distinct colours of every pixel, their terms and which trial takes which.
    std::int64_t terms_[TermRequests::most];
    unsigned char termOf[16][changedPixels];
    TermRequests requests;
    int distinct = 0;
    for (int x = low; x < high; ++x) {
        int q = x >> 2;
        int o = x & 3;
        int left = candidateAt(q - 1), own = candidateAt(q), right = candidateAt(q + 1);
        // Pixel x sees samples o to 3 of the position on its left and 0 to o - 1 of the one on
        // its right: candidates alike there give it one colour, found once.
        for (int f = 0; f < 16; ++f) {
            if (f == current)
                continue;
            // The shared candidate is never above f, so its slot is already filled when it is
            // copied. The exception is current, whose slot is skipped; a candidate that shares
            // with it does its own lookup.
            int same = q == p ? f : q == p + 1 ? colours->sameTail(o, f) : colours->sameHead(o, f);
            if (same != f && same != current) {
                trialIds[f][x - first] = trialIds[same][x - first];
                termOf[f][x - first] = termOf[same][x - first];
                continue;
            }
            int id = colours->colourAt(o, q - 1 == p ? f : left, q == p ? f : own,
                                       q + 1 == p ? f : right);
            trialIds[f][x - first] = id;
            lookUp(x, id, distinct, terms_, requests);
            termOf[f][x - first] = static_cast<unsigned char>(distinct);
            ++distinct;
        }
    }
    computeTerms(requests, terms_);
    for (int f = 0; f < 16; ++f) {
        if (f == current)
            continue;
        std::int64_t sum = 0;
        for (int x = low; x < high; ++x)
            sum += terms_[termOf[f][x - first]];
        sums[f] += sum;
    }
}

// Slot must be a candidate that the last trialAllPixels tried at this p. The kept colours are
// copied to scratch and the changed ones laid over them, so linear and blurTerms stay as they
// were.
std::int64_t GraphicsLine::trialBlur(int p, int slot, std::int64_t bound) {
    if (!blurred)
        return 0;
    int low, high;
    pixelRange(p, low, high);
    int blurLow, blurHigh;
    blurRange(p, blurLow, blurHigh);
    // The blurred pixels read kept decoded pixels beyond the changed ones.
    int copyLow = std::max(blurLow - perceptualBlurRadius, 0);
    int copyHigh = std::min(blurHigh + perceptualBlurRadius, width);
    std::copy(linear.begin() + copyLow, linear.begin() + copyHigh, trialLinear.begin() + copyLow);
    const int* changed = trialIds[slot];
    int first = 4 * p - 3;
    for (int x = low; x < high; ++x)
        trialLinear[x] = colours->linear(changed[x - first]);
    return blurredTerms(inputBlurLab.data(), trialLinear.data(), width, blurLow, blurHigh, nullptr,
                        bound);
}

// Decodes again from the candidates instead of using the trial slots, so no trial need come first.
// The candidate has to be stored before the loop reads it, and linear updated before the blur
// reads it.
void GraphicsLine::commit(int p, int f) {
    candidates[static_cast<std::size_t>(p + 1)] = f;
    int low, high;
    pixelRange(p, low, high);
    for (int x = low; x < high; ++x) {
        int q = x >> 2;
        int id = colours->colourAt(x & 3, candidateAt(q - 1), candidateAt(q), candidateAt(q + 1));
        ids[x] = id;
        linear[x] = colours->linear(id);
    }
    pixelTerms(low, high, ids.data() + low, terms.data() + low);
    if (!blurred)
        return;
    int blurLow, blurHigh;
    blurRange(p, blurLow, blurHigh);
    blurredTerms(inputBlurLab.data(), linear.data(), width, blurLow, blurHigh, blurTerms.data());
}

// The terms are integers, so this full sum agrees exactly with one kept up to date by window
// differences.
std::int64_t GraphicsLine::total() const {
    return std::accumulate(terms.begin(), terms.end(), std::int64_t(0)) +
           std::accumulate(blurTerms.begin(), blurTerms.end(), std::int64_t(0));
}
