#pragma once

// The model of the CGA card and of what it displays: the settings (a
// MatcherSettings value), the input picture in the form the model needs, the
// character ROM, and the results: the RGBI colour of every
// sample (colourPlane), the video memory words (vram) and the option chosen
// for each row group (rowOptions). With matching off the picture is
// quantised straight to the 16 RGBI colours; with matching on an
// incremental greedy search in the composite domain fills the results one
// row group per step.
//
// Option codes name one CGA mode with its palette register setting:
//   0 to 63   2bpp graphics: background = option & 15, palette = option >> 4
//   64 to 79  1bpp graphics: foreground = option & 15
//   80        40-column text
//   81        80-column text
//
// Column k of colourPlane is sample k - 7 of its scanline (7 border columns
// on each side); its composite level is looked up with phase k mod 4.

#include "model/candidate_search.h"
#include "model/composite_table.h"
#include "model/line_objective.h"
#include "model/match_observer.h"
#include "model/matcher_settings.h"
#include "support/array.h"
#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/string.h"
#include "support/vector3.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class NTSCDecoder;
class RefineSearch;
class WorkerPool;

class CGAMatcher {
public:
    using Mode = MatcherSettings::Mode;
    // How step looks for the best candidate. Both give the same results; the
    // plain form is the reference the fast one is tested against.
    enum class SearchForm { plain, fast };

    using Search = MatcherSettings::Search;

    CGAMatcher();
    ~CGAMatcher();

    // The settings take effect at the next initialise. Throws when they are
    // out of range. Match on or off takes the decision whether to match;
    // Auto leaves it to the first quantise (or keeps the one taken).
    void setSettings(const MatcherSettings& settings);
    const MatcherSettings& settings() const { return settings_; }
    // The composite table and the decoder the match encodes and measures
    // with (not owned; both needed before a match starts).
    void setTelevision(CompositeTable* table, NTSCDecoder* decoder);
    // Who is told of every step and keeps the pattern set (not owned; may be
    // none).
    void setObserver(MatchObserver* observer) { this->observer = observer; }

    // Keeps the picture (already normalised by the driver) and sizes the
    // working planes for it.
    void setInput(const Bitmap<Vector3<Byte>>& input);
    // Restarts from the current settings: a full match when matching is on,
    // otherwise the direct conversion.
    void initialise();
    // Converts the picture to the nearest RGBI colours. The first call in the
    // object's life decides whether matching is wanted, unless the settings
    // decided it.
    void quantise();
    // Writes the first (samples per position) samples of candidate for the
    // given line of the row group under the current option.
    void renderCandidate(Byte* out, int candidate, int line);
    // The same under the given option.
    void renderCandidate(int option, Byte* out, int candidate, int line);
    // Prepares a full match from the current settings, table and decoder.
    void startMatch();
    // Matches one row group under one option; true while work remains.
    bool step();
    // The same, except that a long step (a text option's row group, the row group's option
    // trials, a band of the refine search) may stop between two positions once the deadline
    // has passed, after at least one position; the next call (of either) goes on from there. The
    // results, once the step has ended, are those of step(). True while work remains, the rest of
    // this step included.
    bool stepUntil(std::chrono::steady_clock::time_point deadline);
    // Whether the last stepUntil stopped inside a step.
    bool stepUnderWay() const { return underWay; }

    // Whether the decision to match has been taken, and what it is.
    bool decided() const { return decided_; }
    bool matchOn() const { return matchOn_; }

    // The data files. Each creates the named file anew.
    void saveVRAM(const String& name) const;
    void saveRGBI(const String& name) const;
    // Writes nothing and creates no file unless several options were
    // searched per row group.
    void savePalettes(const String& name) const;
    // The same contents to handles open for writing (an output set's files).
    void saveVRAM(const Handle& file) const;
    void saveRGBI(const Handle& file) const;
    void savePalettes(const Handle& file) const;

    // The character ROM. Only the text modes (and "Auto") need it: it is read
    // when a match in such a mode starts, or earlier through loadRom. The
    // default file is "5788005.u33" in the current directory. Giving another
    // file forgets a ROM read from the old one.
    void setRomFile(const FileSystemObject& file);
    FileSystemObject romFile() const;
    // Reads the ROM unless it has been read already. Throws when the file
    // cannot be read, is not a regular file, is not the 8192 bytes of a ROM
    // image or is plainly a picture or archive.
    void loadRom();
    bool romLoaded() const { return rom.length() != 0; }
    // Whether the current mode uses the ROM.
    bool modeNeedsRom() const { return settings_.usesRom(); }

    // The normalised picture's size: samples per scanline and scanlines.
    int pictureWidth() const { return width; }
    int pictureHeight() const { return height; }
    // The results: the RGBI colour of every sample (column k is sample
    // k - 7), the video memory words and the option chosen per scanline.
    const Bitmap<Byte>& colourPlane() const { return colourPlane_; }
    const Array<unsigned short>& vram() const { return vram_; }
    const Array<int>& rowOptions() const { return rowOptions_; }

    // Progress of the match, for a progress bar.
    bool isActive() const { return active; }
    // Scanlines settled so far by the current (or last) match.
    int rowsSettled() const { return currentRow; }
    // Scanlines the match settles in all: the complete row groups.
    int totalRows() const { return totalMatchRows; }
    // Scanlines of one row group (L) for the current match.
    int linesPerRowGroup() const { return linesPerRow; }
    // Whether the last startMatch searched more than one option per row group.
    bool searchesSeveralOptions() const { return optionEnd > firstOption + 1; }
    int firstSearchedOption() const { return firstOption; }
    int searchedOptionEnd() const { return optionEnd; }

    // What startMatch prepared, for inspection: the target signal, the
    // filtered waveform of a candidate (samples per position + 1 entries),
    // and whether the current character set leaves a character out.
    const Bitmap<short>& targetPlane() const { return targetPlane_; }
    const short* waveform(int option, int candidate, int line) const {
        return waveforms.data() + waveformIndex(option, candidate, line, 0);
    }
    bool skipsCharacter(int code) const { return skipTable[code] != 0; }

    // Search machinery (not part of the card's model).
    SearchForm searchForm = SearchForm::fast;
    int threadCount = 0;        // most threads the fast search uses at once; 0: the whole pool
    WorkerPool* pool = nullptr; // the fast search's threads; none: the process's shared pool
    // Positions the fast search handed to the plain one because its 32-bit
    // lanes could not hold the errors exactly.
    long searchFallbacks() const { return fastSearch.fallbacks(); }

    // The refine search under way or done, or null.
    const RefineSearch* refinement() const { return refineSearch.get(); }
    // The scanlines [first, end) the refine search may have redrawn since the last call
    // (first == end: none).
    std::pair<int, int> takeRefinedRows();

    static int samplesFor(int option) { return option == 80 ? 16 : option == 81 ? 8 : 4; }
    static int candidatesFor(int option) { return option >= 80 ? 65536 : 16; }
    static int positionStepFor(int option) { return option == 81 ? 8 : 16; }

private:
    // Tests that stand a finished match up without running one.
    friend struct CGAMatcherTestAccess;

    // Where one row group's search reads and diffuses its errors: the error
    // plane's rows of the group and the row below it, or an option trial's
    // copy of them.
    struct RowContext {
        int option = 0;
        int* error[9] = {};           // linesPerRow + 1 rows, from column 0
        Bitmap<int>* trial = nullptr; // trialError's scratch
        int seed = -1;                // the last winner in the row, to bound the next search
    };
    // A row group's search under one option, position by position: it can stop between two
    // positions and go on later.
    struct RowSearch {
        RowContext row;
        int* best = nullptr; // an option trial's winners; none: each is shown and stored at once
        int x = 0;           // the next position
        int threads = 1;
        std::uint64_t rowError = 0;
    };
    // One option's trial of the current row group, run ahead by the fast form.
    struct OptionTrial {
        Bitmap<int> error;
        Bitmap<int> trial;
        std::vector<int> best; // the winner of each position
        RowSearch search;      // done: its rowError is the trial's
    };

    // The waveform table: each option's waveforms start optionStride
    // entries after the previous option's, room for a graphics option's 16
    // candidates of 5 entries on every line of the tallest row group. The
    // one text option of a match comes last, so its 65536 candidates run on
    // past the stride.
    static constexpr int optionStride = 1280;
    static_assert(optionStride >= 16 * MatcherSettings::tallestCharacter * 5);

    int waveformIndex(int option, int candidate, int line, int j) const {
        int s = samplesFor(option);
        return option * optionStride + (s + 1) * (linesPerRow * candidate + line) + j;
    }
    void drawCandidate(int option, Byte* out, int candidate, int line) const;
    void buildSkipTable();
    void buildTarget();
    void buildWaveforms();
    // Whether the search tries candidate f of a text option at all.
    bool candidateAllowed(int option, int f) const;
    std::uint64_t trialError(const RowContext& row, int x, int f) const;
    int searchPlain(const RowContext& row, int x) const;
    void prepareFastSearch(int option);
    // A winner waiting to be shown and stored (x: its position; -1: none).
    struct Pending {
        CGAMatcher* matcher = nullptr;
        int x = -1;
        int best = 0;
        void show() {
            if (x >= 0)
                matcher->showAndStore(x, best);
            x = -1;
        }
    };
    // pending, when given, is shown and stored during the search.
    int searchFast(RowContext& row, int x, int threads, Pending* pending = nullptr);
    // A text row's positions searched in one job of the pool (see CandidateSearch::searchRow):
    // each thread but the caller diffuses the winners into its own copy of the error rows.
    class TextRowRun;
    struct RowSeat {
        Bitmap<int> error; // linesPerRow + 1 rows
        Bitmap<int> trial;
        RowContext row;
        Bitmap<int> kept; // what a winner taken ahead of time changed, from keptX on
        int keptX = 0;
        int keptSeed = -1;
    };
    // Runs the row search's positions left on the pool; false when the deadline passed first.
    bool searchRowRun(RowSearch& search, int end, std::chrono::steady_clock::time_point deadline);
    int searchThreads(int option) const;
    WorkerPool& workerPool() const;
    RowContext planeContext(int option);
    void showAndStore(int x, int best);
    std::uint64_t diffuse(const RowContext& row, int x, int best) const;
    // Searches the positions left; true once the row group is done, false when the deadline
    // passed first.
    bool searchPositions(RowSearch& search, std::chrono::steady_clock::time_point deadline);
    // Runs the option trials of the current row group; false when the deadline passed first.
    bool tryOptions(std::chrono::steady_clock::time_point deadline);

    MatcherSettings settings_;
    bool decided_ = false;
    bool matchOn_ = false;

    int width = 0;
    int height = 0;
    Bitmap<Vector3<Byte>> picture;
    Bitmap<Byte> colourPlane_;
    CompositeTable* table = nullptr;
    NTSCDecoder* decoder = nullptr;
    MatchObserver* observer = nullptr;
    String rom;
    bool active = false;
    Array<short> waveforms;
    Bitmap<Vector3<Byte>> paddedPicture;
    Array<unsigned short> vram_;
    Bitmap<short> targetPlane_;
    Bitmap<int> errorPlane;
    Bitmap<int> trialPlane;
    int positionStep = 16;
    int linesPerRow = 1;
    std::uint64_t bestRowError = UINT64_MAX;
    Array<Byte> skipTable;
    Array<int> rowOptions_;
    int firstOption = 0;
    int optionEnd = 0;
    int currentOption = 0;
    bool searching = false;
    int bestOption = 0;

    FileSystemObject romFileObject; // none: the default name
    int currentRow = 0;             // first scanline of the current row group
    int totalMatchRows = 0;
    // Per text attribute whose two colours are equal: the one candidate tried.
    int solidCandidate[256] = {};
    Array<int> scratchRow;
    CandidateSearch fastSearch;
    std::vector<std::unique_ptr<OptionTrial>> optionTrials; // from firstOption on
    int trialsRow = -1;            // the row group optionTrials hold; -1: none
    int trialsStartedRow = -1;     // the row group whose trials are under way; -1: none
    int graphicsTried = 0;         // of those trials, the graphics options done
    bool underWay = false;         // a step has begun and not ended
    RowSearch stepSearch;          // the row search of a step under way
    std::vector<RowSeat> rowSeats; // per seat of a text row's run (seat 0, the caller's, unused)
    Bitmap<int> rowStart;          // the error rows as a run began, for the seats' copies

    // The better searches work on the matcher's planes and candidates directly.
    friend class RefineSearch;
    friend class LookaheadSearch;
    friend class TextCells;
    friend class TextRowSolver;
    std::unique_ptr<RefineSearch> refineSearch;
    // The greedy row error of every option tried, per row group, for the refine search.
    std::vector<std::uint64_t> optionErrors;
    // The greedy candidates of every option tried, per row group and position, for the refine
    // search to start other options from; empty where the search did not keep them.
    std::vector<unsigned short> optionCandidates;
};
