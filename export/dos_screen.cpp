#include "export/dos_screen.h"

#include "export/dos_refusal.h"
#include "model/cga_matcher.h"
#include "support/string.h"

#include <algorithm>
#include <string>

namespace {

using Mode = MatcherSettings::Mode;

constexpr int textOption40 = 80;
constexpr int textOption80 = 81;

Byte modeControlFor(int option) {
    if (option == textOption40)
        return DosScreen::text40Mode;
    if (option == textOption80)
        return DosScreen::text80Mode;
    return option < 64 ? DosScreen::graphics320Mode : DosScreen::graphics640Mode;
}

// In 320x200 the register holds the background (bits 0 to 3) and the colour set (bits 4 and 5)
// exactly as the option number does; in 640x200 its low bits are the foreground; in text they
// are the border.
Byte colourSelectFor(int option, int border) {
    if (option >= textOption40)
        return static_cast<Byte>(border);
    return static_cast<Byte>(option < 64 ? option : option & 15);
}

// The horizontal timing of the 40-column modes (text, 320x200, 640x200) and of 80-column text.
constexpr Byte horizontal40[4] = {0x38, 0x28, 0x2D, 0x0A};
constexpr Byte horizontal80[4] = {0x71, 0x50, 0x5A, 0x0A};

// Character rows of `lines` scanlines (2 to 8) in a 262-line frame, with the picture in the
// first 200 scanlines and the vertical sync where the BIOS modes have it, near scanline 224.
// Eight lines give the BIOS's own text set-up; two lines give the 100 rows that also serve the
// graphics modes (whose even and odd scanlines are the row's two lines).
std::array<Byte, 16> crtcFor(const Byte (&horizontal)[4], int lines) {
    int rows = std::min(128, DosScreen::frameScanlines / lines);
    std::array<Byte, 16> r{};
    std::copy(std::begin(horizontal), std::end(horizontal), r.begin());
    r[4] = static_cast<Byte>(rows - 1);
    r[5] = static_cast<Byte>(DosScreen::frameScanlines - rows * lines);
    r[6] = static_cast<Byte>(DosScreen::screenScanlines / lines);
    r[7] = static_cast<Byte>((224 + lines / 2) / lines);
    r[8] = 2;
    r[9] = static_cast<Byte>(lines - 1);
    r[10] = 0x20; // no cursor
    r[14] = 0x3F; // and its address off the picture all the same
    r[15] = 0xFF;
    return r;
}

std::string rowsText(int height) {
    return "scanlines 0 to " + std::to_string(height - 1);
}

[[noreturn]] void refuse(const std::string& why) {
    throw DosRefusal(String(why));
}

void checkShowable(const CGAMatcher& m) {
    if (!m.matchOn())
        refuse("no match ran (the picture was only quantised to the 16 colours, so the video "
               "memory file is empty and there is nothing for the card to show): switch Match "
               "on (--match on)");
    if (m.pictureWidth() > DosScreen::screenSamples ||
        m.pictureHeight() > DosScreen::screenScanlines)
        refuse("the picture is " + std::to_string(m.pictureWidth()) + " samples by " +
               std::to_string(m.pictureHeight()) + " scanlines after loading, larger than the " +
               std::to_string(DosScreen::screenSamples) + " by " +
               std::to_string(DosScreen::screenScanlines) +
               " the card shows: give a picture of at most 320 (or 640) pixels by 200 lines");
    bool text = m.settings().mode == Mode::text40 || m.settings().mode == Mode::text80 ||
                m.settings().mode == Mode::automatic;
    if (text && m.settings().characterHeight <= 1) {
        std::string what =
            m.settings().mode == Mode::automatic ? std::string("in the Auto mode ") : std::string();
        std::string height = m.settings().characterHeight == 0
                                 ? std::string("character height \"1 doubled\" repeats glyph "
                                               "line 0 on both scanlines of a row, which only "
                                               "rows of one scanline can do, so ")
                                 : std::string("at character height 1, ");
        refuse(what + height + rowsText(m.pictureHeight()) + " are " +
               std::to_string(m.pictureHeight()) +
               " character rows of one scanline each, more than the 128 rows the card's CRTC "
               "counts in a frame: choose a character height of 2 to 8 (--char-height)");
    }
    if (m.vram().count() == 0)
        refuse("the picture is smaller than one character or pixel group of the card (" +
               std::to_string(m.pictureWidth()) + " samples by " +
               std::to_string(m.pictureHeight()) +
               " scanlines), so the match left no video memory to show");
}

// The option the match settled for the row group starting at scanline y.
int optionAt(const CGAMatcher& m, int y) {
    return m.searchesSeveralOptions() ? m.rowOptions()[y] : m.firstSearchedOption();
}

void putWord(std::vector<Byte>& memory, int address, unsigned short word) {
    memory[static_cast<std::size_t>(address)] = static_cast<Byte>(word & 0xFF);
    memory[static_cast<std::size_t>(address) + 1] = static_cast<Byte>(word >> 8);
}

} // namespace

DosScreen DosScreen::fromMatch(const CGAMatcher& m) {
    checkShowable(m);
    DosScreen screen;
    int border = m.settings().background & 15;
    int lines = m.linesPerRowGroup();
    int columns = m.settings().mode == Mode::text80 ? 80 : 40;
    int wordsPerRow = m.pictureWidth() / CGAMatcher::positionStepFor(
                                             m.settings().mode == Mode::text80 ? textOption80 : 0);
    int rowGroups = m.vram().count() / wordsPerRow;
    auto word = [&](int group, int x) { return m.vram()[group * wordsPerRow + x]; };

    if (m.settings().mode == Mode::graphics1bpp || m.settings().mode == Mode::graphics2bpp) {
        // Graphics: rows of two scanlines, the even scanline from the first 8 KiB bank and the
        // odd one from the second.
        screen.crtc = crtcFor(horizontal40, 2);
        screen.memory.assign(memoryBytes, 0);
        for (int y = 0; y < rowGroups; ++y) {
            for (int x = 0; x < wordsPerRow; ++x)
                putWord(screen.memory, (y & 1) * 0x2000 + (y >> 1) * 80 + 2 * x, word(y, x));
        }
    } else if (m.settings().mode == Mode::text40 || m.settings().mode == Mode::text80) {
        screen.crtc =
            crtcFor(m.settings().mode == Mode::text40 ? horizontal40 : horizontal80, lines);
        // Cells right of and below the picture show the border colour, as the model's border.
        int cells = screen.crtc[6] * columns;
        screen.memory.resize(static_cast<std::size_t>(cells) * 2);
        for (int cell = 0; cell < cells; ++cell)
            putWord(screen.memory, 2 * cell, static_cast<unsigned short>(border * 0x1100));
        for (int group = 0; group < rowGroups; ++group) {
            for (int x = 0; x < wordsPerRow; ++x)
                putWord(screen.memory, 2 * (group * columns + x), word(group, x));
        }
    } else {
        // Auto: 40-column timing throughout, rows of the character height. A text row reads
        // its cells from its 80 bytes of the first bank; a graphics row reads the same 80
        // bytes on its even scanlines and their copy in the second bank on its odd ones.
        screen.crtc = crtcFor(horizontal40, lines);
        screen.memory.assign(memoryBytes, 0);
        for (int group = 0; group < rowGroups; ++group) {
            bool text = optionAt(m, group * lines) == textOption40;
            for (int x = 0; x < wordsPerRow; ++x) {
                putWord(screen.memory, group * 80 + 2 * x, word(group, x));
                if (!text)
                    putWord(screen.memory, 0x2000 + group * 80 + 2 * x, word(group, x));
            }
        }
    }

    // The registers per row group: the top one's, then a change wherever they differ.
    int settled = std::max(1, rowGroups);
    for (int group = 0; group < settled; ++group) {
        int option = optionAt(m, group * lines);
        ScanlineChange setting{group * lines, modeControlFor(option),
                               colourSelectFor(option, border)};
        if (group == 0) {
            screen.modeControl = setting.modeControl;
            screen.colourSelect = setting.colourSelect;
            continue;
        }
        const ScanlineChange previous =
            screen.changes.empty() ? ScanlineChange{0, screen.modeControl, screen.colourSelect}
                                   : screen.changes.back();
        if (setting.modeControl != previous.modeControl ||
            setting.colourSelect != previous.colourSelect)
            screen.changes.push_back(setting);
    }
    return screen;
}

bool DosScreen::biosCRTC() const {
    std::array<Byte, 16> bios;
    if (modeControl == text40Mode)
        bios = crtcFor(horizontal40, 8);
    else if (modeControl == text80Mode)
        bios = crtcFor(horizontal80, 8);
    else
        bios = crtcFor(horizontal40, 2);
    return std::equal(crtc.begin(), crtc.begin() + 10, bios.begin());
}

int DosScreen::scanlinesPerFrame() const {
    return (crtc[4] + 1) * (crtc[9] + 1) + crtc[5];
}

int DosScreen::displayedScanlines() const {
    return crtc[6] * (crtc[9] + 1);
}
