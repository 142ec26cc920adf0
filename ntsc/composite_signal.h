#pragma once

#include "support/bitmap.h"
#include "support/handle.h"
#include "support/string.h"
#include "support/types.h"

class CompositeTable;
class NTSCDecoder;

// The composite signal of a colour plane and its decoding into a picture,
// without any window: the output window shows what this computes, and the
// batch front end saves it.
//
// For a colour plane of W x H the signal is (W - 1) x H samples (sample x of
// a row sounds colour x + 1 after colour x, at carrier phase (x + 1) mod 4)
// and the decoded picture is (W - 7) x 2H pixels, every line doubled; pixel j
// is centred on signal sample j + 3.
class CompositeSignal {
public:
    // Shares the plane, makes a signal plane to match, then updateSignal.
    void setColourPlane(const Bitmap<Byte>& plane);

    // Rebuilds the table from its newCGA flag, gives the decoder the table's
    // colour burst, and recomputes the whole signal from the colour plane.
    void updateSignal();

    // Recomputes only signal rows first to end - 1 from the same colour plane rows, with the
    // table and the decoder as they are (neither rebuilt): after the matcher changed those rows.
    void updateRows(int first, int end);

    // Decodes the whole signal into picture. A picture of another size (or
    // none) is replaced by a new one of decodedWidth() x decodedHeight().
    void decode(Bitmap<DWORD>& picture) const;
    // The same into a new picture.
    Bitmap<DWORD> decoded() const;

    // Writes name as a PNG of the decoding of the current signal with the
    // decoder as it is now (its burst recalculated first), then name +
    // ".ntsc" with the raw signal (height x stride bytes, row by row).
    void save(const String& name);
    // The two halves of save, each to a handle open for writing (an output set's files).
    void savePicture(const Handle& file);
    void saveSignal(const Handle& file) const;

    int signalWidth() const { return signalPlane.width(); }
    int decodedWidth() const { return signalPlane.width() > 6 ? signalPlane.width() - 6 : 0; }
    int decodedHeight() const { return 2 * signalPlane.height(); }

    CompositeTable* table = nullptr; // not owned
    NTSCDecoder* decoder = nullptr;  // not owned
    Bitmap<Byte> colourPlane;        // shared with the model: RGBI colours 0 to 15
    Bitmap<Byte> signalPlane;        // owned: composite samples 0 to 255
};

// Decodes signal rows into picture rows 2y and 2y + 1: pixel j of a row is
// the decoding of samples j to j + 6 with phase (j + 1) mod 4, each component
// truncated toward zero and clamped to 0..255, as 0x00RRGGBB. The picture
// must be (signal width - 6) x (2 x signal height).
void decodeSignal(const NTSCDecoder& decoder, const Bitmap<Byte>& signal,
                  const Bitmap<DWORD>& picture);
// The same for signal rows first to end - 1 only (a line's decoding reads only its own row).
void decodeSignalRows(const NTSCDecoder& decoder, const Bitmap<Byte>& signal,
                      const Bitmap<DWORD>& picture, int first, int end);
