// OutputWindow: what a composite colour monitor would show for the CGA data the matcher is
// producing. It holds the window-free composite signal of the model's colour plane, decodes it
// into a picture with every line doubled, and paints that one window pixel per picture pixel.
#pragma once

#include "ntsc/composite_signal.h"
#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "toolkit/bitmap_window.h"

class CompositeTable;
class NTSCDecoder;

class OutputWindow : public BitmapWindow {
public:
    // The table and the decoder the signal is sounded and decoded with (not owned).
    void setTelevision(CompositeTable* table, NTSCDecoder* decoder);

    // Shares the model's colour plane (W x H), makes the signal plane, sizes the client area
    // to the decoded picture ((W - 7) x 2H) and computes the signal once.
    void setColourPlane(const Bitmap<Byte>& colourPlane);
    // Rebuilds the table from its newCGA flag, recalculates the decoder's burst and recomputes
    // the whole signal from the colour plane.
    void updateSignal() { signal.updateSignal(); }
    // Decodes the whole signal and hands the picture in for display.
    void draw() override;
    // After the matcher changed colour rows first to end - 1 only (table and decoder as they
    // were): re-sounds and re-decodes just those rows and hands the picture in for display.
    void drawRows(int first, int end);
    // Writes name as the PNG of the decoding of the current signal with the decoder as it is
    // now, and name + ".ntsc" with the raw signal.
    void save(const String& name) { signal.save(name); }

    // The window-free signal, for the output files written in the driver's order.
    CompositeSignal& compositeSignal() { return signal; }
    const CompositeSignal& compositeSignal() const { return signal; }

private:
    // Hands a copy of the current decoding in; the exchange returns older pictures to draw into.
    void handIn();

    Bitmap<DWORD> drawingBitmap;
    // The decoding of the whole current signal, kept so that a refresh of a few rows can
    // update it in place (the bitmaps handed in go round three slots).
    Bitmap<DWORD> decodedPicture;
    CompositeSignal signal;
};
