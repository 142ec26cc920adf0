// The DOS viewer: the machine code built from viewer/viewer.asm followed by the data block that
// tells it what to show. The block's layout is the one the assembly source describes.
#pragma once

#include "support/types.h"

#include <vector>

class DosScreen;

// The data block for the screen: the registers, the changes down the picture and the video
// memory image.
std::vector<Byte> viewerDataBlock(const DosScreen& screen);

// The whole .COM program. Throws an Exception if it would not fit in one 64 KiB segment with
// room for its stack.
std::vector<Byte> viewerProgram(const DosScreen& screen);

// The machine code alone (generated from viewer/viewer.asm by the build).
const std::vector<Byte>& viewerCode();
