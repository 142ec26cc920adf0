/*
 * Turns a colour plane into a composite monitor's picture. The signal made from the plane is
 * decoded into decodedPicture, and a copy of that goes to the window. A full draw decodes
 * everything, while drawRows redoes only changed rows.
 */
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
    signal.decode(decodedPicture);
    handIn();
}

void OutputWindow::drawRows(int first, int end) {
    if (signal.decodedWidth() <= 0 || signal.decodedHeight() <= 0 || signal.decoder == nullptr)
        return;
    // With no picture of the right size to patch, the whole signal is recomputed and decoded.
    if (decodedPicture.width() != signal.decodedWidth() ||
        decodedPicture.height() != signal.decodedHeight() ||
        decodedPicture.storage().get() == nullptr) {
        signal.updateRows(0, signal.signalPlane.height());
        draw();
        return;
    }
    signal.updateRows(first, end);
    decodeSignalRows(*signal.decoder, signal.signalPlane, decodedPicture, first, end);
    handIn();
}

void OutputWindow::handIn() {
    if (drawingBitmap.width() != decodedPicture.width() ||
        drawingBitmap.height() != decodedPicture.height() ||
        drawingBitmap.storage().get() == nullptr)
        drawingBitmap = Bitmap<DWORD>(decodedPicture.width(), decodedPicture.height());
    // The swap returns an older picture, so decodedPicture itself must stay here for drawRows to
    // patch.
    drawingBitmap.copyFrom(decodedPicture);
    drawingBitmap = setNextBitmap(drawingBitmap);
}
