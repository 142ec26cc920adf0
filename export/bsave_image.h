// The BSAVE image of a screen: the file BASIC's BSAVE writes and BLOAD reads, a 7-byte header
// (FDh, then segment, offset and length as little-endian words) followed by the bytes of video
// memory from B800:0000.
#pragma once

#include "support/types.h"

#include <string>
#include <vector>

class DosScreen;

// Whether BASIC can show the screen from the image: one mode control and one colour select
// value for the whole picture, and the CRTC as the BIOS sets it for the mode.
bool bsaveShows(const DosScreen& screen);

std::vector<Byte> bsaveImage(const DosScreen& screen);

// The BASIC statements that show the image saved as fileName: the SCREEN statement of the mode,
// the two OUTs, the BLOAD, and a wait for a key.
std::string basicLoader(const DosScreen& screen, const std::string& fileName);
