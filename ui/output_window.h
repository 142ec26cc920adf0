// OutputWindow: what a composite colour monitor would show for the CGA data the matcher is
// producing. It holds the window-free composite signal of the model's colour plane, decodes it
// into a picture with every line doubled, and paints that one window pixel per picture pixel.
// The view may show the input picture instead, fitted to the decoded one pixel for pixel as the
// quality figures compare them, and may scale either to twice the size or to the 4:3 shape of
// a television screen; the outputs are the decoded picture's whatever the view.
#pragma once

#include "ntsc/composite_signal.h"
#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"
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

    // The normalised input picture (W x H), for the view that compares with it.
    void setInputPicture(const Bitmap<Vector3<Byte>>& input);
    // What the window shows, and how large: zoom 1 or 2; fourThree scales the width to 4/3 of
    // the height (nearest pixels), else a pixel is a pixel of the decoded picture. Resizes the
    // window.
    enum class Shown { decoded, input };
    void setView(Shown shown, int zoom, bool fourThree);
    Shown shown() const { return shownPicture; }
    int zoom() const { return zoomFactor; }
    bool fourThree() const { return aspect; }
    // The window's size for the view of the current picture.
    int viewWidth() const;
    int viewHeight() const;

    // The window-free signal, for the output files written in the driver's order.
    CompositeSignal& compositeSignal() { return signal; }
    const CompositeSignal& compositeSignal() const { return signal; }

private:
    // Hands a copy of the current decoding in; the exchange returns older pictures to draw into.
    void handIn();
    // The view's width for a picture of that size.
    int viewWidthOf(int width, int height) const;

    Bitmap<DWORD> drawingBitmap;
    // The decoding of the whole current signal, kept so that a refresh of a few rows can
    // update it in place (the bitmaps handed in go round three slots).
    Bitmap<DWORD> decodedPicture;
    CompositeSignal signal;
    // The input, and its fitting to the decoded picture's size (made when first shown).
    Bitmap<Vector3<Byte>> inputPicture;
    Bitmap<DWORD> fittedInput;
    Shown shownPicture = Shown::decoded;
    int zoomFactor = 1;
    bool aspect = false;
};
