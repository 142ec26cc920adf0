// The two size rules that bring any PNG to the proportions the CGA model works in: one sample
// per pixel across, one scanline per pixel down.
#pragma once

#include "support/bitmap.h"
#include "support/types.h"
#include "support/vector3.h"

// Pictures of more than this many lines are interlaced frames: their lines are averaged in pairs.
constexpr int tallestPicture = 262;
// Pictures of at most this many pixels across have pixels twice as wide as a sample.
constexpr int widestDoubled = 456;
// The most the card can scan: samples per scanline and scanlines.
constexpr int widestScanned = 912;
constexpr int tallestScanned = 262;

// Whether a picture of this size, once normalisePicture has brought it to the CGA model's
// proportions, fits within what the card can scan.
bool normalisedSizeScans(int width, int height);

// Height h / 2 (an odd last line is dropped); each component of line y is (a + b) >> 1 of the
// components in lines 2y and 2y + 1.
Bitmap<Vector3<Byte>> halveHeight(const Bitmap<Vector3<Byte>>& picture);

// Width 2w: pixel x goes to 2x and 2x + 1.
Bitmap<Vector3<Byte>> doubleWidth(const Bitmap<Vector3<Byte>>& picture);

// Halves the height of a picture taller than tallestPicture lines, then doubles the width of
// one of at most widestDoubled pixels. Any other size is used unchanged (the same
// storage is handed back).
Bitmap<Vector3<Byte>> normalisePicture(const Bitmap<Vector3<Byte>>& picture);
