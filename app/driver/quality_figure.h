// How close the decoded picture comes to the input picture, as one pair of numbers.
//
// Decoded pixel x + 3 is centred on the composite sample of input pixel x (the decoder's seven
// taps start three samples to the left), and every scanline is decoded twice, into lines 2y and
// 2y + 1. Each input pixel is compared with both of its decoded pixels.
#pragma once

#include "support/bitmap.h"
#include "support/types.h"
#include "support/vector3.h"

struct QualityFigure {
    // Mean CIEDE2000 difference over all compared pairs; NaN when nothing was compared.
    double meanCIEDE2000 = 0;
    // 10 log10(255^2 / mean squared difference of red, green and blue): infinite for identical
    // pictures, NaN when nothing was compared.
    double psnr = 0;
    long long pairs = 0; // pixel pairs compared
};

class WorkerPool;

// Compares input (W x H, the normalised picture) with decoded ((W + 7) x 2H pixels 0x00RRGGBB,
// the decoding of the signal of its colour plane). Columns or lines missing from decoded are not
// compared. The scanlines are measured on the pool's threads (none: the process's shared pool),
// each colour converted once, and the differences summed in one fixed order, so the figures are
// those of measureQualityPlain to the last bit.
QualityFigure measureQuality(const Bitmap<Vector3<Byte>>& input, const Bitmap<DWORD>& decoded,
                             WorkerPool* pool = nullptr);

// The same figures, pixel by pixel on one thread: the reference the fast form is checked against.
QualityFigure measureQualityPlain(const Bitmap<Vector3<Byte>>& input, const Bitmap<DWORD>& decoded);
