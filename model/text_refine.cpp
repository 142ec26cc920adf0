/*
 * Chooses characters and attributes for text cells so that the decoded composite picture comes
 * close to the wanted one. TextCells tabulates the decoded colours of the pixels that depend on
 * one cell alone, and closest() uses these tables to rank the candidates for a cell. TextRowSolver
 * takes a list of candidates for each cell of a row and finds the combination of least error by
 * dynamic programming, since a pixel near a boundary depends on two neighbouring cells. Both
 * classes must be prepared for an option before use, and working storage is passed in as a
 * Scratch. The solver writes its result to the candidate list and to the matcher's colour plane.
 */
#include "model/text_refine.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"

#include "support/colour_difference.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A cell drawn at sample 16 of a scratch line: the phases are those of any cell (cells start
// at multiples of eight samples).
constexpr int cellStart = 16;
// Border columns before sample 0 of a colour row.
constexpr int border = 7;

// cost[e] += the distance from (lightness, a, b) to entry e of the planes, for e below n (a
// multiple of 4).
void addDistances(const float* lightness, const float* a, const float* b, std::size_t n,
                  float toLightness, float toA, float toB, float* cost) {
#if defined(__SSE2__)
    // The loads and stores are the unaligned kind, so the arrays need no 16-byte alignment. Four
    // entries go through at a time, which is why n must be a multiple of 4: otherwise the last
    // store would run past the end of cost.
    __m128 l0 = _mm_set1_ps(toLightness);
    __m128 a0 = _mm_set1_ps(toA);
    __m128 b0 = _mm_set1_ps(toB);
    for (std::size_t e = 0; e < n; e += 4) {
        __m128 dl = _mm_sub_ps(_mm_loadu_ps(lightness + e), l0);
        __m128 da = _mm_sub_ps(_mm_loadu_ps(a + e), a0);
        __m128 db = _mm_sub_ps(_mm_loadu_ps(b + e), b0);
        __m128 square =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dl, dl), _mm_mul_ps(da, da)), _mm_mul_ps(db, db));
        _mm_storeu_ps(cost + e, _mm_add_ps(_mm_loadu_ps(cost + e), _mm_sqrt_ps(square)));
    }
#else
    // The squares are added in the same order as in the vector branch.
    for (std::size_t e = 0; e < n; ++e) {
        float dl = lightness[e] - toLightness;
        float da = a[e] - toA;
        float db = b[e] - toB;
        cost[e] += std::sqrt(dl * dl + da * da + db * db);
    }
#endif
}

} // namespace

// begin() has to come first, because it sizes the planes and lists the parts. Each part writes
// entries of its own, so the order of the tabulate() calls does not matter.
void TextCells::prepare(CGAMatcher& m, int option) {
    begin(m, option);
    for (int part = 0; part < parts(); ++part)
        tabulate(m, part);
}

// Settles everything except the decoded colours: the distinct glyph bytes of each line, the
// allowed candidates and the size of the planes. Results for an earlier option are replaced, so
// every part must be tabulated again afterwards.
void TextCells::begin(CGAMatcher& m, int option) {
    option_ = option;
    samples = CGAMatcher::samplesFor(option);
    lines = m.linesPerRow;
    // Decoded pixel x depends on samples x - 4 to x + 3.
    interiorFirst = 4;
    // A pixel is interior when all eight samples it reads lie in the cell. With 16 samples these
    // are pixels 4 to 12, nine of them; with 8 samples only pixel 4 is left.
    interiorCount = samples - 7;

    // The glyph line each character shows on each line, read back from the drawing of the
    // character in white on black.
    std::vector<Byte> cell(static_cast<std::size_t>(samples));
    // lineOf[i][ch] is the position in glyphLines[i] of the byte that character ch shows on line
    // i.
    std::vector<std::vector<int>> lineOf(static_cast<std::size_t>(lines), std::vector<int>(256));
    int width = samples / 8;
    glyphLines.assign(static_cast<std::size_t>(lines), {});
    for (int i = 0; i < lines; ++i) {
        // Position of each byte value in glyphLines[i], or -1 while the byte has not turned up on
        // this line.
        std::vector<int> index(256, -1);
        for (int ch = 0; ch < 256; ++ch) {
            // Attribute 0x0f is colour 15 on colour 0, so a sample equal to 15 is a lit glyph
            // pixel. One sample per glyph pixel is enough, hence the stride of width below.
            m.renderCandidate(option, cell.data(), 0x0f00 | ch, i);
            int byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte = (byte << 1) | (cell[static_cast<std::size_t>(bit * width)] == 15 ? 1 : 0);
            // Characters that show the same byte on this line share one entry, so the costly
            // decoding is done once for each distinct byte and not once for each character.
            if (index[byte] < 0) {
                index[byte] = static_cast<int>(glyphLines[i].size());
                glyphLines[i].push_back(byte);
            }
            lineOf[i][ch] = index[byte];
        }
    }

    candidates.clear();
    candidateLines.clear();
    // A candidate holds the character in its low byte and the attribute in its high byte. The list
    // comes out in ascending order, and candidateLines gets exactly `lines` entries per candidate,
    // so candidate c starts at c * lines. An index fits a byte because a line has at most 256
    // distinct glyph bytes.
    for (int f = 0; f < 65536; ++f) {
        if (!m.candidateAllowed(option, f))
            continue;
        candidates.push_back(f);
        for (int i = 0; i < lines; ++i)
            candidateLines.push_back(static_cast<std::uint8_t>(lineOf[i][f & 255]));
    }

    interior.assign(static_cast<std::size_t>(lines), {});
    partLines.clear();
    for (int i = 0; i < lines; ++i) {
        Planes& planes = interior[static_cast<std::size_t>(i)];
        // One entry for each glyph byte under each of 256 attributes. A plane stores all n entries
        // of the first interior pixel, then all n of the next, so that addDistances() can run
        // along them; n is a multiple of 256 and so of 4.
        std::size_t n = glyphLines[i].size() * 256;
        planes.lightness.resize(n * interiorCount);
        planes.a.resize(n * interiorCount);
        planes.b.resize(n * interiorCount);
        for (std::size_t gi = 0; gi < glyphLines[i].size(); ++gi)
            partLines.emplace_back(i, static_cast<int>(gi));
    }
}

// Draws the glyph byte of one part under all 256 attributes and decodes the interior pixels. It
// writes only the entries of its own glyph byte, in planes that begin() has already sized, and
// never resizes them.
void TextCells::tabulate(const CGAMatcher& m, int part) {
    // The decoded interior of one glyph line under every attribute.
    int width = samples / 8;
    const int* levels = m.table->levels;
    std::vector<Byte> row(static_cast<std::size_t>(border + cellStart + samples + 16), 0);
    int i = partLines[static_cast<std::size_t>(part)].first;
    std::size_t gi = static_cast<std::size_t>(partLines[static_cast<std::size_t>(part)].second);
    Planes& planes = interior[static_cast<std::size_t>(i)];
    std::size_t n = glyphLines[i].size() * 256;
    int byte = glyphLines[i][gi];
    for (int a = 0; a < 256; ++a) {
        Byte foreground = static_cast<Byte>(a & 15);
        Byte background = static_cast<Byte>(a >> 4);
        for (int bit = 0; bit < 8; ++bit) {
            // Bit 7 is the leftmost pixel. With a width of 2, byte 0xc0 gives samples 0 to 3 the
            // foreground and samples 4 to 15 the background.
            Byte colour = ((byte << bit) & 0x80) != 0 ? foreground : background;
            for (int k = 0; k < width; ++k)
                row[static_cast<std::size_t>(border + cellStart + bit * width + k)] = colour;
        }
        std::size_t e = gi * 256 + static_cast<std::size_t>(a);
        for (int o = 0; o < interiorCount; ++o) {
            // Row index of the first sample the pixel reads. The pixel is x = cellStart +
            // interiorFirst + o and its first sample x - 4, which lies at x - 4 + border = x + 3.
            // For o = 0 that is index 23, sample 16, the first of the cell.
            int j = cellStart + interiorFirst + o + 3;
            int s[7];
            for (int k = 0; k < 7; ++k) {
                int t = j + k;
                // A level depends on two adjacent colours and the phase, so seven levels span
                // eight samples. Index t holds sample t - 7, and t + 1 differs from that by 8, so
                // (t + 1) & 3 is the sample's own phase.
                s[k] = levels[((row[t] & 15) << 6) | ((row[t + 1] & 15) << 2) | ((t + 1) & 3)];
            }
            // By the same reckoning j + 1 is x + 4, so the phase passed here is that of pixel x.
            NTSCColour c =
                m.decoder->decodeSamples(s[0], s[1], s[2], s[3], s[4], s[5], s[6], (j + 1) & 3);
            LabColour lab =
                labFromSRGB(clampedByte(c.red), clampedByte(c.green), clampedByte(c.blue));
            std::size_t at = static_cast<std::size_t>(o) * n + e;
            planes.lightness[at] = static_cast<float>(lab.lightness);
            planes.a[at] = static_cast<float>(lab.a);
            planes.b[at] = static_cast<float>(lab.b);
        }
    }
}

// Ranks the candidates for cell p of row group g by the summed colour distance of the interior
// pixels, and puts the best `count` of them in out, nearest first. Pixels near the cell's edges
// are left out because they also depend on the neighbours. Only scratch and out are written. If
// fewer candidates are allowed than asked for, out is shorter than count.
void TextCells::closest(const CGAMatcher& m, int g, int p, int count, Scratch& scratch,
                        std::vector<int>& out) const {
    // Picture column of the first interior pixel: with 16 samples to a cell, cell 2 starts at 32
    // and its interior covers columns 36 to 44.
    int first = p * samples + interiorFirst;
    // offsets[i] is where the costs of line i begin in lineCost, and the last one used is the
    // total size. Nine entries serve up to eight lines.
    std::size_t offsets[9] = {};
    for (int i = 0; i < lines; ++i) {
        std::size_t n = glyphLines[static_cast<std::size_t>(i)].size() * 256;
        offsets[i + 1] = offsets[i] + n;
    }
    scratch.lineCost.resize(offsets[lines]);
    for (int i = 0; i < lines; ++i) {
        const Vector3<Byte>* pixels = m.picture.row(g * lines + i);
        const Planes& planes = interior[static_cast<std::size_t>(i)];
        float* cost = scratch.lineCost.data() + offsets[i];
        std::size_t n = offsets[i + 1] - offsets[i];
        // The buffer is reused from call to call and addDistances() only adds, so the old costs
        // must be cleared.
        std::fill(cost, cost + n, 0.0f);
        for (int o = 0; o < interiorCount; ++o) {
            const Vector3<Byte>& c = pixels[first + o];
            LabColour lab = labFromSRGB(c.x, c.y, c.z);
            // Adds the error of this one pixel to every combination of glyph byte and attribute on
            // the line.
            addDistances(planes.lightness.data() + o * n, planes.a.data() + o * n,
                         planes.b.data() + o * n, n, static_cast<float>(lab.lightness),
                         static_cast<float>(lab.a), static_cast<float>(lab.b), cost);
        }
    }
    // The count closest, kept in a heap whose top is the worst of them: most candidates are
    // turned away by one comparison. Ties go to the lower candidate.
    std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(count), candidates.size());
    std::vector<std::pair<float, int>>& heap = scratch.ranked;
    heap.clear();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        int f = candidates[c];
        int a = f >> 8;
        // The candidate's glyph entry on each line. Its cost is then just one lookup per line,
        // with no decoding, which makes it affordable to go through the whole list for each cell.
        const std::uint8_t* index = candidateLines.data() + c * lines;
        float sum = 0;
        for (int i = 0; i < lines; ++i)
            sum += scratch.lineCost[offsets[i] + static_cast<std::size_t>(index[i]) * 256 + a];
        // Pairs compare by cost first and by candidate second, and this is what settles ties.
        std::pair<float, int> entry(sum, f);
        // keep is 0 when count is 0 or there are no candidates. The test of keep in the other
        // branch then prevents front() from being called on an empty heap.
        if (heap.size() < keep) {
            heap.push_back(entry);
            std::push_heap(heap.begin(), heap.end());
        } else if (keep > 0 && entry < heap.front()) {
            std::pop_heap(heap.begin(), heap.end());
            heap.back() = entry;
            std::push_heap(heap.begin(), heap.end());
        }
    }
    // Turns the heap into ascending order, so the cheapest candidate comes first.
    std::sort_heap(heap.begin(), heap.end());
    out.clear();
    for (const std::pair<float, int>& entry : heap)
        out.push_back(entry.second);
}

// ---- The row solver ----------------------------------------------------------

void TextRowSolver::prepare(const CGAMatcher& m, int option) {
    // Stays -1 on every early return, so option_ names the option only when all ranges have been
    // built.
    option_ = -1;
    samples = CGAMatcher::samplesFor(option);
    lines_ = m.linesPerRow;
    int width = m.width;
    // The width rounded down to whole position steps. With a width of 61, a step of 16 and cells
    // of 16 samples, end is 48 and there are 3 positions; samples from 48 on belong to no cell.
    int end = width / CGAMatcher::positionStepFor(option) * CGAMatcher::positionStepFor(option);
    positions = end / samples;
    unary.assign(static_cast<std::size_t>(positions), Range());
    pair.assign(static_cast<std::size_t>(std::max(positions - 1, 0)), Range());
    // Which cells samples lo to hi belong to: first to last, or none (first < 0).
    auto cellsOf = [&](int lo, int hi, int& first, int& last) {
        // Samples before 0 or from end on are fixed and do not tie a pixel to any cell, so they
        // are cut off first.
        lo = std::max(lo, 0);
        hi = std::min(hi, end - 1);
        first = lo > hi ? -1 : lo / samples;
        last = lo > hi ? -1 : hi / samples;
    };
    // Each term goes to the one cell or the pair of cells it depends on; a term of no cell is
    // the same for every row and is left out. The terms of a cell, or of a pair, must be one
    // run of pixels (and one of blurred pixels) for the sums to be taken as ranges.
    std::vector<int> count(static_cast<std::size_t>(2 * positions), 0);
    std::vector<int> blurCount(static_cast<std::size_t>(2 * positions), 0);
    auto add = [&](int first, int last, int x, bool blurred) {
        if (first < 0)
            return true;
        // A pixel that reads three cells does not fit a chain of neighbouring pairs. With 8-sample
        // cells, blurred pixel 9 reads samples 1 to 16, which is cells 0 to 2 in a row of three or
        // more, so preparation ends there.
        if (last > first + 1)
            return false;
        // Even slots count the terms of single cells, odd slots those of the pair that starts at
        // the same cell.
        int slot = last == first ? 2 * first : 2 * first + 1;
        Range& r = last == first ? unary[static_cast<std::size_t>(first)]
                                 : pair[static_cast<std::size_t>(first)];
        int& n = (blurred ? blurCount : count)[static_cast<std::size_t>(slot)];
        int& low = blurred ? r.blurLow : r.low;
        int& high = blurred ? r.blurHigh : r.high;
        // A range starts at its first pixel and must grow by exactly one each time; a gap would
        // bring pixels of other cells into the sum. The end is exclusive.
        if (n == 0)
            low = x;
        else if (high != x)
            return false;
        high = x + 1;
        ++n;
        return true;
    };
    for (int x = 0; x < width; ++x) {
        int first, last;
        // Decoded pixel x depends on samples x - 4 to x + 3; blurred pixel x on the decoded
        // pixels four either side (the line's ends repeated).
        cellsOf(x - 4, x + 3, first, last);
        // With 16-sample cells, pixels 13 to 19 read both cell 0 and cell 1 and form the first
        // pair's range, 13 to 20 with the end excluded. Pixels 20 to 28 read cell 1 only.
        if (!add(first, last, x, false))
            return;
        cellsOf(std::max(x - 4, 0) - 4, std::min(x + 4, width - 1) + 3, first, last);
        if (!add(first, last, x, true))
            return;
    }
    option_ = option;
}

// Sums the objective's terms for one range over all lines of the row group, reading the samples in
// scratch.rows. The cells that the range depends on must have been drawn there beforehand; what
// the other cells hold does not matter.
std::int64_t TextRowSolver::terms(std::vector<LineObjective>& lines, Scratch& scratch,
                                  const Range& range) const {
    std::int64_t sum = 0;
    for (int i = 0; i < lines_; ++i)
        sum += lines[static_cast<std::size_t>(i)].termsOf(
            scratch.rows[static_cast<std::size_t>(i)].data(), range.low, range.high, range.blurLow,
            range.blurHigh);
    return sum;
}

// Draws into the scratch copy only. The matcher's colour plane stays untouched until takeBest().
void TextRowSolver::draw(CGAMatcher& m, Scratch& scratch, int p, int candidate) const {
    for (int i = 0; i < lines_; ++i)
        m.renderCandidate(option_,
                          scratch.rows[static_cast<std::size_t>(i)].data() + p * samples + border,
                          candidate, i);
}

// Copies whole plane rows, border columns included, because pixels at the ends of the row also
// read the fixed samples outside the cells.
void TextRowSolver::copyRows(const CGAMatcher& m, int g, Scratch& scratch) const {
    int rowBytes = m.colourPlane_.width();
    scratch.rows.resize(static_cast<std::size_t>(lines_));
    for (int i = 0; i < lines_; ++i) {
        const Byte* plane = m.colourPlane_.row(g * lines_ + i);
        scratch.rows[static_cast<std::size_t>(i)].assign(plane, plane + rowBytes);
    }
}

// Fills the choices of position p and returns how many there are. The caller must have set the
// entries to -1. With 7 as the current cell and a list of 5, 7, 5, 9, the choices become 7, 5, 9
// and the result is 3. The lists are stride entries apart, of which only the first listLength are
// used.
int TextRowSolver::listChoices(int p, const std::vector<int>& candidates,
                               const std::vector<int>& lists, int stride, int listLength,
                               Scratch& scratch) const {
    // The current cell first (ties keep it), then its list; the rest of the n entries stay -1.
    int n = listLength + 1;
    int* c = scratch.choices.data() + static_cast<std::size_t>(p) * n;
    c[0] = candidates[static_cast<std::size_t>(p)];
    int k = 1;
    for (int e = 0; e < listLength; ++e) {
        int f = lists[static_cast<std::size_t>(p) * stride + e];
        if (f != c[0] && std::find(c, c + k, f) == c + k)
            c[k++] = f;
    }
    return k;
}

// Ends the dynamic programming: picks the cheapest final choice, then follows the back links from
// the last position to the first, storing and drawing each chosen cell. The returned error leaves
// out the terms that depend on no cell. There must be at least one position.
std::int64_t TextRowSolver::takeBest(CGAMatcher& m, int g, std::vector<int>& candidates, int n,
                                     Scratch& scratch) const {
    const std::vector<int>& choices = scratch.choices;
    const std::vector<std::int64_t>& best = scratch.best;
    int k = 0;
    // Unused entries are recognised by their choice of -1, not by their error, which may be 0 in a
    // row of one position. The strict comparison lets the lower index win a tie.
    for (int e = 1; e < n; ++e) {
        if (choices[static_cast<std::size_t>(positions - 1) * n + e] >= 0 &&
            best[static_cast<std::size_t>(e)] < best[static_cast<std::size_t>(k)])
            k = e;
    }
    std::int64_t total = best[static_cast<std::size_t>(k)];
    for (int p = positions - 1; p >= 0; --p) {
        int f = choices[static_cast<std::size_t>(p) * n + k];
        candidates[static_cast<std::size_t>(p)] = f;
        for (int i = 0; i < lines_; ++i)
            m.renderCandidate(option_, m.colourPlane_.row(g * lines_ + i) + p * samples + border, f,
                              i);
        // The link stored at p names the choice taken at p - 1, so it must be read only after p
        // has been dealt with.
        k = scratch.from[static_cast<std::size_t>(p) * n + k];
    }
    return total;
}

// Finds the cells of row group g with the least total error, given each position's current cell
// and list. It scores every choice alone, then moves from left to right, keeping for each choice
// of a position the cheapest path that ends in it. Work grows with the square of the list length
// per pair, not with a power of the row length. As the current cells are among the choices, the
// result is no worse than they are.
std::int64_t TextRowSolver::solve(CGAMatcher& m, std::vector<LineObjective>& lines, int g,
                                  std::vector<int>& candidates, const std::vector<int>& lists,
                                  int stride, int listLength, Scratch& scratch,
                                  const std::function<void()>& pause) const {
    std::vector<int>& choices = scratch.choices;
    std::vector<std::int64_t>& unaryError = scratch.unaryError;
    std::vector<std::int64_t>& best = scratch.best;
    std::vector<std::int64_t>& next = scratch.next;
    std::vector<int>& from = scratch.from;
    copyRows(m, g, scratch);
    // Each position's choices: the current cell first (ties keep it), then its list.
    int n = listLength + 1;
    choices.assign(static_cast<std::size_t>(positions) * n, -1);
    unaryError.assign(static_cast<std::size_t>(positions) * n, 0);
    for (int p = 0; p < positions; ++p) {
        const int* c = choices.data() + static_cast<std::size_t>(p) * n;
        int k = listChoices(p, candidates, lists, stride, listLength, scratch);
        if (pause)
            pause();
        // These terms read no other cell, so it does not matter what the neighbouring positions in
        // the scratch rows hold at this point.
        for (int e = 0; e < k; ++e) {
            draw(m, scratch, p, c[e]);
            unaryError[static_cast<std::size_t>(p) * n + e] =
                terms(lines, scratch, unary[static_cast<std::size_t>(p)]);
        }
    }
    from.assign(static_cast<std::size_t>(positions) * n, 0);
    // best[k] is the least error of a path up to the present position that ends in choice k. It
    // starts as the error of the first cell alone.
    best.assign(unaryError.begin(), unaryError.begin() + n);
    next.resize(static_cast<std::size_t>(n));
    for (int p = 0; p + 1 < positions; ++p) {
        const int* c1 = choices.data() + static_cast<std::size_t>(p) * n;
        const int* c2 = c1 + n;
        if (pause)
            pause();
        // INT64_MAX marks a choice that no path has reached yet, so the first path tried is always
        // taken.
        std::fill(next.begin(), next.end(), INT64_MAX);
        // Choices are packed at the front, so the first -1 ends the list.
        for (int k1 = 0; k1 < n && c1[k1] >= 0; ++k1) {
            draw(m, scratch, p, c1[k1]);
            std::int64_t base = best[static_cast<std::size_t>(k1)];
            for (int k2 = 0; k2 < n && c2[k2] >= 0; ++k2) {
                // Terms are never negative: a path already no better needs no scoring.
                if (base >= next[static_cast<std::size_t>(k2)])
                    continue;
                draw(m, scratch, p + 1, c2[k2]);
                std::int64_t e = base + terms(lines, scratch, pair[static_cast<std::size_t>(p)]);
                if (e < next[static_cast<std::size_t>(k2)]) {
                    next[static_cast<std::size_t>(k2)] = e;
                    from[static_cast<std::size_t>(p + 1) * n + k2] = k1;
                }
            }
        }
        // The cell's own error is the same whichever path leads to it, so it is added once the
        // minimum is known. Unused entries are skipped, as adding to INT64_MAX could overflow.
        for (int k2 = 0; k2 < n; ++k2) {
            if (c2[k2] >= 0)
                next[static_cast<std::size_t>(k2)] +=
                    unaryError[static_cast<std::size_t>(p + 1) * n + k2];
        }
        best.swap(next);
    }
    return takeBest(m, g, candidates, n, scratch);
}

namespace {

// The index of each key among the distinct keys (sorted) into index.
void distinctKeys(const std::uint32_t* keys, int n, std::vector<std::uint32_t>& distinct,
                  int* index) {
    distinct.assign(keys, keys + n);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (int e = 0; e < n; ++e)
        index[e] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), keys[e]) -
                                    distinct.begin());
}

// Samples of a cell's edge that the pixels around its boundary read.
constexpr int edgeSamples = 7;

// Four bits per sample, the leftmost in the lowest bits: samples 1, 2, 3 pack to 0x321. The seven
// edge samples need 28 bits, so a key fits in 32.
std::uint32_t packSamples(const Byte* samples, int count) {
    std::uint32_t key = 0;
    for (int s = 0; s < count; ++s)
        key |= static_cast<std::uint32_t>(samples[s] & 15) << (4 * s);
    return key;
}

} // namespace

// Does the same search as solve() by tables instead of redrawing and rescoring each pair of cells.
// Pixels at a boundary see only the seven samples on either side, and many choices share those, so
// each distinct window is scored once per line. It sums only the ranges low to high, without the
// blurred ones, so it suits objectives whose terms each depend on a single eight-sample window.
std::int64_t TextRowSolver::solvePixels(CGAMatcher& m, std::vector<LineObjective>& lines, int g,
                                        std::vector<int>& candidates, const std::vector<int>& lists,
                                        int stride, int listLength, Scratch& scratch,
                                        const std::function<void()>& pause) const {
    std::vector<std::vector<Byte>>& rows = scratch.rows;
    copyRows(m, g, scratch);
    int n = listLength + 1;
    std::size_t cellCount = static_cast<std::size_t>(positions) * n;
    std::vector<int>& choices = scratch.choices;
    std::vector<int>& count = scratch.count;
    std::vector<std::int64_t>& unaryError = scratch.unaryError;
    std::vector<Byte>& cells = scratch.cells;
    choices.assign(cellCount, -1);
    count.assign(static_cast<std::size_t>(positions), 0);
    unaryError.assign(cellCount, 0);
    cells.resize(cellCount * lines_ * samples);
    // Each choice is drawn once and kept: the samples are ordered by position, then choice, then
    // line.
    auto cellAt = [&](int p, int e, int i) {
        return cells.data() + ((static_cast<std::size_t>(p) * n + e) * lines_ + i) * samples;
    };
    for (int p = 0; p < positions; ++p) {
        const int* c = choices.data() + static_cast<std::size_t>(p) * n;
        int k = listChoices(p, candidates, lists, stride, listLength, scratch);
        count[static_cast<std::size_t>(p)] = k;
        if (pause)
            pause();
        const Range& range = unary[static_cast<std::size_t>(p)];
        std::int64_t* unaryOf = unaryError.data() + static_cast<std::size_t>(p) * n;
        for (int e = 0; e < k; ++e) {
            for (int i = 0; i < lines_; ++i)
                m.drawCandidate(option_, cellAt(p, e, i), c[e], i);
        }
        // A pixel of the cell alone reads its samples and fixed ones (the border) only.
        std::vector<Byte>& windows = scratch.windows;
        std::vector<std::int64_t>& terms = scratch.subTable;
        windows.resize(static_cast<std::size_t>(k) * 8);
        terms.resize(static_cast<std::size_t>(k));
        for (int i = 0; i < lines_; ++i) {
            // Points at sample 0, so the negative s of the first pixels reaches into the border
            // columns.
            const Byte* row = rows[static_cast<std::size_t>(i)].data() + border;
            for (int x = range.low; x < range.high; ++x) {
                for (int e = 0; e < k; ++e) {
                    const Byte* cell = cellAt(p, e, i);
                    for (int q = 0; q < 8; ++q) {
                        int s = x - 4 + q;
                        int inCell = s - p * samples;
                        windows[static_cast<std::size_t>(e) * 8 + q] =
                            inCell >= 0 && inCell < samples ? cell[inCell] : row[s];
                    }
                }
                // Scores the windows of all choices for this pixel in one call.
                lines[static_cast<std::size_t>(i)].windowTerms(x, windows.data(), k, terms.data());
                for (int e = 0; e < k; ++e)
                    unaryOf[e] += terms[static_cast<std::size_t>(e)];
            }
        }
    }

    std::vector<std::int64_t>& best = scratch.best;
    std::vector<std::int64_t>& next = scratch.next;
    std::vector<int>& from = scratch.from;
    from.assign(cellCount, 0);
    best.assign(unaryError.begin(), unaryError.begin() + n);
    next.resize(static_cast<std::size_t>(n));
    std::vector<std::uint32_t>& rightKeys = scratch.rightKeys;
    std::vector<std::uint32_t>& leftKeys = scratch.leftKeys;
    std::vector<int>& rightEdge = scratch.rightEdge;
    std::vector<int>& leftEdge = scratch.leftEdge;
    rightKeys.resize(static_cast<std::size_t>(n));
    leftKeys.resize(static_cast<std::size_t>(n));
    rightEdge.resize(static_cast<std::size_t>(lines_) * n);
    leftEdge.resize(static_cast<std::size_t>(lines_) * n);
    std::vector<int> leftCount(static_cast<std::size_t>(lines_));
    std::vector<std::size_t> tableAt(static_cast<std::size_t>(lines_) + 1);
    std::vector<std::vector<std::uint32_t>> rightDistinct(static_cast<std::size_t>(lines_));
    std::vector<std::vector<std::uint32_t>> leftDistinct(static_cast<std::size_t>(lines_));
    std::vector<std::uint32_t> subA, subB;
    for (int p = 0; p + 1 < positions; ++p) {
        if (pause)
            pause();
        int k1 = count[static_cast<std::size_t>(p)];
        int k2 = count[static_cast<std::size_t>(p + 1)];
        // First sample of the right-hand cell. The pair's pixels run from boundary - 3 to boundary
        // + 3, the ones whose eight samples lie on both sides.
        int boundary = (p + 1) * samples;
        const Range& range = pair[static_cast<std::size_t>(p)];
        tableAt[0] = 0;
        // Per line: the pair terms of every distinct right edge against every distinct left.
        for (int i = 0; i < lines_; ++i) {
            for (int e = 0; e < k1; ++e)
                rightKeys[static_cast<std::size_t>(e)] =
                    packSamples(cellAt(p, e, i) + samples - edgeSamples, edgeSamples);
            for (int e = 0; e < k2; ++e)
                leftKeys[static_cast<std::size_t>(e)] =
                    packSamples(cellAt(p + 1, e, i), edgeSamples);
            std::vector<std::uint32_t>& rd = rightDistinct[static_cast<std::size_t>(i)];
            std::vector<std::uint32_t>& ld = leftDistinct[static_cast<std::size_t>(i)];
            distinctKeys(rightKeys.data(), k1, rd,
                         rightEdge.data() + static_cast<std::size_t>(i) * n);
            distinctKeys(leftKeys.data(), k2, ld,
                         leftEdge.data() + static_cast<std::size_t>(i) * n);
            int nr = static_cast<int>(rd.size());
            int nl = static_cast<int>(ld.size());
            leftCount[static_cast<std::size_t>(i)] = nl;
            // The tables of the lines lie one behind the other, with a row for each right edge and
            // a column for each left edge. The extra last entry gives the total size.
            tableAt[static_cast<std::size_t>(i) + 1] =
                tableAt[static_cast<std::size_t>(i)] + static_cast<std::size_t>(nr) * nl;
        }
        std::vector<std::int64_t>& lineTable = scratch.lineTable;
        lineTable.assign(tableAt[static_cast<std::size_t>(lines_)], 0);
        for (int i = 0; i < lines_; ++i) {
            const std::vector<std::uint32_t>& rd = rightDistinct[static_cast<std::size_t>(i)];
            const std::vector<std::uint32_t>& ld = leftDistinct[static_cast<std::size_t>(i)];
            int nr = static_cast<int>(rd.size());
            int nl = static_cast<int>(ld.size());
            std::int64_t* table = lineTable.data() + tableAt[static_cast<std::size_t>(i)];
            LineObjective& line = lines[static_cast<std::size_t>(i)];
            scratch.subRight.resize(static_cast<std::size_t>(nr));
            scratch.subLeft.resize(static_cast<std::size_t>(nl));
            for (int x = range.low; x < range.high; ++x) {
                // Pixel x reads right-edge samples from `skip` on and left-edge samples up to
                // `skip` (samples x - 4 to x + 3).
                int skip = x + 3 - boundary;
                // Keeps the first skip + 1 samples of a left edge. The shift is at most 28, within
                // the 32 bits.
                std::uint32_t leftMask = (std::uint32_t(1) << (4 * (skip + 1))) - 1;
                scratch.subKeys.resize(static_cast<std::size_t>(std::max(nr, nl)));
                // Shifting drops the samples that this pixel does not reach. Edges that differ
                // only there become equal, so fewer windows are left to score.
                for (int r = 0; r < nr; ++r)
                    scratch.subKeys[static_cast<std::size_t>(r)] =
                        rd[static_cast<std::size_t>(r)] >> (4 * skip);
                distinctKeys(scratch.subKeys.data(), nr, subA, scratch.subRight.data());
                for (int l = 0; l < nl; ++l)
                    scratch.subKeys[static_cast<std::size_t>(l)] =
                        ld[static_cast<std::size_t>(l)] & leftMask;
                distinctKeys(scratch.subKeys.data(), nl, subB, scratch.subLeft.data());
                int na = static_cast<int>(subA.size());
                int nb = static_cast<int>(subB.size());
                // The window of each pair of parts: the right part's samples, then the left's.
                std::size_t pairs = static_cast<std::size_t>(na) * nb;
                scratch.windows.resize(pairs * 8);
                scratch.subTable.resize(pairs);
                // The window's first 7 - skip samples come from the left-hand cell and the other
                // skip + 1 from the right-hand cell, eight in all.
                int fromRight = edgeSamples - skip;
                for (int a = 0; a < na; ++a) {
                    for (int b = 0; b < nb; ++b) {
                        Byte* w =
                            scratch.windows.data() + (static_cast<std::size_t>(a) * nb + b) * 8;
                        for (int q = 0; q < fromRight; ++q)
                            w[q] = static_cast<Byte>(
                                (subA[static_cast<std::size_t>(a)] >> (4 * q)) & 15);
                        for (int q = fromRight; q < 8; ++q)
                            w[q] = static_cast<Byte>(
                                (subB[static_cast<std::size_t>(b)] >> (4 * (q - fromRight))) & 15);
                    }
                }
                line.windowTerms(x, scratch.windows.data(), static_cast<int>(pairs),
                                 scratch.subTable.data());
                // Spreads the few scores back over the table of full edges: each edge finds its
                // shortened key through subRight or subLeft.
                for (int r = 0; r < nr; ++r) {
                    const std::int64_t* sub =
                        scratch.subTable.data() +
                        static_cast<std::size_t>(scratch.subRight[static_cast<std::size_t>(r)]) *
                            nb;
                    std::int64_t* out = table + static_cast<std::size_t>(r) * nl;
                    for (int l = 0; l < nl; ++l)
                        out[l] += sub[scratch.subLeft[static_cast<std::size_t>(l)]];
                }
            }
        }
        // Joint edges over the lines: choices whose edges agree on every line.
        auto joint = [&](int k, const std::vector<int>& edge, std::vector<int>& jointOf,
                         std::vector<int>& jointLines) {
            std::vector<int>& order = scratch.order;
            order.resize(static_cast<std::size_t>(k));
            std::iota(order.begin(), order.end(), 0);
            auto less = [&](int a, int b) {
                for (int i = 0; i < lines_; ++i) {
                    int ea = edge[static_cast<std::size_t>(i) * n + a];
                    int eb = edge[static_cast<std::size_t>(i) * n + b];
                    if (ea != eb)
                        return ea < eb;
                }
                // Equal edges must compare as not less, both for std::sort and for the grouping
                // below, which starts a new number only where less() holds between neighbours.
                return false;
            };
            std::sort(order.begin(), order.end(), less);
            jointOf.resize(static_cast<std::size_t>(k));
            jointLines.clear();
            int id = -1;
            for (int q = 0; q < k; ++q) {
                int e = order[static_cast<std::size_t>(q)];
                if (q == 0 || less(order[static_cast<std::size_t>(q - 1)], e)) {
                    ++id;
                    for (int i = 0; i < lines_; ++i)
                        jointLines.push_back(edge[static_cast<std::size_t>(i) * n + e]);
                }
                jointOf[static_cast<std::size_t>(e)] = id;
            }
            return id + 1;
        };
        int jr = joint(k1, rightEdge, scratch.jointRight, scratch.jointRightLines);
        int jl = joint(k2, leftEdge, scratch.jointLeft, scratch.jointLeftLines);
        std::vector<std::int64_t>& rightBest = scratch.rightBest;
        std::vector<int>& rightFrom = scratch.rightFrom;
        rightBest.assign(static_cast<std::size_t>(jr), INT64_MAX);
        rightFrom.assign(static_cast<std::size_t>(jr), 0);
        // The pair terms cannot tell apart choices with the same right edge, so only the cheapest
        // path among them can be part of the best row. rightFrom remembers which choice that was.
        for (int e = 0; e < k1; ++e) {
            int r = scratch.jointRight[static_cast<std::size_t>(e)];
            if (best[static_cast<std::size_t>(e)] < rightBest[static_cast<std::size_t>(r)]) {
                rightBest[static_cast<std::size_t>(r)] = best[static_cast<std::size_t>(e)];
                rightFrom[static_cast<std::size_t>(r)] = e;
            }
        }
        std::vector<int>& leftFrom = scratch.leftFrom;
        std::vector<std::int64_t>& leftBest = scratch.jointTable;
        leftFrom.assign(static_cast<std::size_t>(jl), 0);
        leftBest.assign(static_cast<std::size_t>(jl), INT64_MAX);
        // For each left edge, finds the right edge that gives the cheapest path so far plus pair
        // terms. The result holds for every choice with that left edge, as their own errors are
        // added later.
        for (int l = 0; l < jl; ++l) {
            const int* ll = scratch.jointLeftLines.data() + static_cast<std::size_t>(l) * lines_;
            std::int64_t bestHere = INT64_MAX;
            int fromHere = 0;
            for (int r = 0; r < jr; ++r) {
                std::int64_t base = rightBest[static_cast<std::size_t>(r)];
                // Terms are not negative, so a path that already costs as much as the best found
                // cannot improve on it.
                if (base >= bestHere)
                    continue;
                const int* rl =
                    scratch.jointRightLines.data() + static_cast<std::size_t>(r) * lines_;
                // The pair's error is one table entry per line, found by that line's right and
                // left edge.
                std::int64_t e = base;
                for (int i = 0; i < lines_; ++i)
                    e += lineTable[tableAt[static_cast<std::size_t>(i)] +
                                   static_cast<std::size_t>(rl[i]) *
                                       leftCount[static_cast<std::size_t>(i)] +
                                   ll[i]];
                if (e < bestHere) {
                    bestHere = e;
                    fromHere = r;
                }
            }
            leftBest[static_cast<std::size_t>(l)] = bestHere;
            leftFrom[static_cast<std::size_t>(l)] = fromHere;
        }
        // Entries from k2 on keep INT64_MAX; the count of choices keeps the next round from
        // reading them.
        std::fill(next.begin(), next.end(), INT64_MAX);
        for (int e = 0; e < k2; ++e) {
            int l = scratch.jointLeft[static_cast<std::size_t>(e)];
            next[static_cast<std::size_t>(e)] = leftBest[static_cast<std::size_t>(l)] +
                                                unaryError[static_cast<std::size_t>(p + 1) * n + e];
            // Goes from the left edge to its best right edge, and from there to the actual choice
            // at p, since takeBest() expects links between choices and not between edges.
            from[static_cast<std::size_t>(p + 1) * n + e] =
                rightFrom[static_cast<std::size_t>(leftFrom[static_cast<std::size_t>(l)])];
        }
        best.swap(next);
    }
    return takeBest(m, g, candidates, n, scratch);
}
