#include "model/cga_matcher.h"
#include "support/handle.h"

#include <vector>

// The data files written at the end: the video memory words, the RGBI colour
// of every sample, and the register values per scanline when the match chose
// between several options. Raw bytes, little-endian, no header.

void CGAMatcher::saveVRAM(const String& name) const {
    saveVRAM(FileSystemObject(name).openWrite());
}

void CGAMatcher::saveRGBI(const String& name) const {
    saveRGBI(FileSystemObject(name).openWrite());
}

void CGAMatcher::savePalettes(const String& name) const {
    if (searchesSeveralOptions())
        savePalettes(FileSystemObject(name).openWrite());
}

void CGAMatcher::saveVRAM(const Handle& file) const {
    std::vector<Byte> bytes(static_cast<std::size_t>(vram_.count()) * 2);
    for (int i = 0; i < vram_.count(); ++i) {
        bytes[2 * static_cast<std::size_t>(i)] = static_cast<Byte>(vram_[i] & 0xff);
        bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<Byte>(vram_[i] >> 8);
    }
    file.write(bytes.data(), static_cast<int>(bytes.size()));
}

void CGAMatcher::saveRGBI(const Handle& file) const {
    if (width == 0)
        return;
    for (int y = 0; y < height; ++y)
        file.write(colourPlane_.row(y) + 7, width);
}

void CGAMatcher::savePalettes(const Handle& file) const {
    // The mode bytes go with the match that chose the options, the "Auto"
    // mode's search over every mode; the mode setting may have changed since
    // (a new mode with matching off only quantises and leaves the words).
    bool everyMode = firstOption == 0 && optionEnd == 81;
    std::vector<Byte> bytes;
    for (int y = 0; y < height; ++y) {
        int option = rowOptions_[y];
        if (everyMode) {
            // Mode control register: 40-column text, 320x200 or 640x200
            // graphics, each with the display enabled.
            bytes.push_back(option == 80 ? 8 : option < 64 ? 10 : 26);
        }
        // Colour select register: the 2bpp option is its own value
        // (background, intensity and colour-set bits), 1bpp the foreground.
        bytes.push_back(static_cast<Byte>(option == 80 ? 0 : option >= 64 ? option & 15 : option));
    }
    file.write(bytes.data(), static_cast<int>(bytes.size()));
}
