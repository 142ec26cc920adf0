// MatcherSettings: what the user chooses for the conversion to CGA data: the card's mode, its
// palette or character set, the background, the character height, the error diffusion and
// whether to match at all. A plain value: the window, the batch options and the tests each
// build one and hand it to the matcher whole; the matcher keeps its own copy.
#pragma once

struct MatcherSettings {
    // The card's modes, in the order of the window's mode list.
    enum class Mode { text40, text80, graphics1bpp, graphics2bpp, automatic };
    // Whether to match: decided from the picture on the first conversion, or as given.
    enum class Match { automatic, on, off };
    // Which search settles the rows. greedy is the one the results are defined by; the others
    // come closer to the picture at a higher cost (lookahead_search.h, refine_search.h).
    enum class Search { greedy, lookahead, refine };
    // What the refine search minimises: the error of the composite signal, a perceptual error
    // of the decoded picture, or its per-pixel part alone (the quality figure itself).
    enum class Objective { signal, perceptual, pixel };

    // A background that makes the match search every colour.
    static constexpr int autoBackground = 16;
    // The character height of rows of two scanlines that both show glyph line 0.
    static constexpr int doubledHeight = 0;
    static constexpr int tallestCharacter = 8;
    // Diffusion shares are fixed point: this passes the whole error on.
    static constexpr int wholeShare = 256;
    static constexpr int largestShare = 2 * wholeShare;

    Mode mode = Mode::graphics1bpp;
    // In 2bpp graphics 0 "2/4/6", 1 "10/12/14", 2 "3/5/7", 3 "11/13/15"; in the text modes the
    // character set (0 to 2 a few block characters, 3 every distinct glyph).
    int palette = 3;
    // 0 to 15: the 2bpp background, the 1bpp foreground, the text border; or autoBackground.
    int background = 15;
    // Scanlines of a character row, 1 to tallestCharacter, or doubledHeight.
    int characterHeight = 1;
    int horizontalDiffusion = wholeShare; // along the scanline, 0 to largestShare
    int verticalDiffusion = wholeShare;   // down to the next scanline, 0 to largestShare
    Match match = Match::automatic;
    Search search = Search::greedy;
    int lookaheadPositions = 2; // positions the lookahead search scores together, 1 to 4
    int refinePasses = 4;       // most sweeps of the refine search, 1 to 100
    Objective refineObjective = Objective::perceptual;

    // Throws an Exception naming the first field out of its range.
    void validate() const;

    // Whether the mode needs the character ROM (the text modes and Auto, which tries them).
    bool usesRom() const { return mode != Mode::graphics1bpp && mode != Mode::graphics2bpp; }

    bool operator==(const MatcherSettings&) const = default;
};
