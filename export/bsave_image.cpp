/*
 * Turns a DOS screen into a BSAVE file and the BASIC line that loads it, for screens that one mode
 * and two register writes can reproduce.
 */
#include "export/bsave_image.h"

#include "export/dos_screen.h"

#include <algorithm>
#include <cstdio>

bool bsaveShows(const DosScreen& screen) {
    return screen.singleSetting() && screen.biosCRTC();
}

std::vector<Byte> bsaveImage(const DosScreen& screen) {
    std::size_t length = screen.memory.size();
    std::vector<Byte> image(7 + length);
    image[0] = 0xFD;
    image[2] = 0xB8; // segment B800h, offset 0
    // The length is stored low byte first in 16 bits: 16384 is 4000h, giving 00h then 40h.
    image[5] = static_cast<Byte>(length & 0xFF);
    image[6] = static_cast<Byte>(length >> 8);
    std::copy(screen.memory.begin(), screen.memory.end(), image.begin() + 7);
    return image;
}

std::string basicLoader(const DosScreen& screen, const std::string& fileName) {
    const char* mode = "SCREEN 1,0";
    if (screen.modeControl == DosScreen::text40Mode)
        mode = "SCREEN 0,1: WIDTH 40";
    else if (screen.modeControl == DosScreen::text80Mode)
        mode = "SCREEN 0,1: WIDTH 80";
    else if (screen.modeControl == DosScreen::graphics640Mode)
        mode = "SCREEN 2";
    char registers[64];
    std::snprintf(registers, sizeof registers, "OUT &H3D8,&H%02X: OUT &H3D9,&H%02X",
                  screen.modeControl, screen.colourSelect);
    // The OUTs follow the SCREEN statement because setting the mode writes those registers too;
    // INPUT$(1) holds the picture until a key is pressed.
    return std::string(mode) + ": " + registers + ": DEF SEG=&HB800: BLOAD \"" + fileName +
           "\",0: A$=INPUT$(1)";
}
