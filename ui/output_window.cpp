#include "ui/output_window.h"

void OutputWindow::setTelevision(CompositeTable* table, NTSCDecoder* decoder) {
    signal.table = table;
    signal.decoder = decoder;
}

void OutputWindow::setColourPlane(const Bitmap<Byte>& colourPlane) {
    signal.setColourPlane(colourPlane);
    setSize(signal.decodedWidth(), signal.decodedHeight());
}

void OutputWindow::draw() {
    // Nothing to show before the driver handed over a colour plane.
    if (signal.decodedWidth() <= 0 || signal.decodedHeight() <= 0 || signal.decoder == nullptr)
        return;
    // decode keeps a bitmap of the right size and replaces any other (including none).
    signal.decode(drawingBitmap);
    drawingBitmap = setNextBitmap(drawingBitmap);
}
