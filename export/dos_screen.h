// What an IBM CGA card must be given to show one conversion: the mode control and colour
// select values of the top scanline, the CRTC set-up, the register changes further down the
// picture and the image of the card's 16 KiB of video memory. The DOS viewer and the BSAVE
// image are both written from it.
#pragma once

#include "support/types.h"

#include <array>
#include <vector>

class CGAMatcher;

// New register values that take effect from one scanline down.
struct ScanlineChange {
    int scanline = 0;
    Byte modeControl = 0;
    Byte colourSelect = 0;
    bool operator==(const ScanlineChange&) const = default;
};

class DosScreen {
public:
    // Mode control values (port 3D8h) with the display enabled, colour burst on and blinking
    // off, so that attribute bit 7 is the background's intensity.
    static constexpr Byte text40Mode = 0x08;
    static constexpr Byte text80Mode = 0x09;
    static constexpr Byte graphics320Mode = 0x0A;
    static constexpr Byte graphics640Mode = 0x1A;
    // The card's scanlines per frame (60 Hz) and the picture area of the standard modes.
    static constexpr int frameScanlines = 262;
    static constexpr int screenSamples = 640;
    static constexpr int screenScanlines = 200;
    static constexpr int memoryBytes = 16384;

    // The screen that shows the matcher's results as the match assumed them. Throws a
    // DosRefusal whose message says which rows the card cannot show and what to change: when
    // no match ran, when the picture is larger than the screen, and for character rows of one
    // scanline (the CRTC counts at most 128 rows in a frame).
    static DosScreen fromMatch(const CGAMatcher& matcher);

    // Whether the whole picture shows with one mode control and one colour select value.
    bool singleSetting() const { return changes.empty(); }
    // Whether the CRTC is set up as the BIOS sets it for one of its modes, so that a program
    // that only picks the mode and writes the two registers shows the picture.
    bool biosCRTC() const;
    // The scanlines a frame has with this CRTC set-up (262 for every screen made here).
    int scanlinesPerFrame() const;
    // The scanlines that show the picture area.
    int displayedScanlines() const;

    Byte modeControl = 0;
    Byte colourSelect = 0;
    std::array<Byte, 16> crtc{}; // R0 to R15
    std::vector<ScanlineChange> changes;
    std::vector<Byte> memory; // from B800:0000; at most memoryBytes
};
