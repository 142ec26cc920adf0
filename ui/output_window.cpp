/*
 * Turns a colour plane into a decoded picture and hands a scaled copy of it, or of the input
 * picture fitted to the same size, to the window. A full draw decodes everything, while drawRows
 * refreshes a range of rows in the picture kept from before; both end in handIn, which picks the
 * source and scales it. Changing the view or the input can therefore reuse the decoded picture
 * without decoding again. The television parts and a colour plane must be set before anything is
 * drawn.
 */
#include "ui/output_window.h"

#include <algorithm>
#include <vector>

void OutputWindow::setTelevision(CompositeTable* table, NTSCDecoder* decoder) {
    signal.table = table;
    signal.decoder = decoder;
}

void OutputWindow::setColourPlane(const Bitmap<Byte>& colourPlane) {
    signal.setColourPlane(colourPlane);
    // An empty fitted picture makes handIn build it again the next time the input is shown.
    fittedInput = Bitmap<DWORD>();
    setSize(viewWidth(), viewHeight());
}

void OutputWindow::setInputPicture(const Bitmap<Vector3<Byte>>& input) {
    inputPicture = input;
    fittedInput = Bitmap<DWORD>();
    // Before the first decode there is no size to fit the input to, so the new picture waits for a
    // later handIn.
    if (shownPicture == Shown::input && decodedPicture.width() > 0)
        handIn();
}

void OutputWindow::setView(Shown shown, int zoom, bool fourThree) {
    shownPicture = shown;
    // The lower bound also keeps handIn's division by the zoom away from zero.
    zoomFactor = std::clamp(zoom, 1, 2);
    aspect = fourThree;
    if (viewWidth() != width() || viewHeight() != height())
        setSize(viewWidth(), viewHeight()); // a new size draws anew
    else if (decodedPicture.width() > 0)
        handIn();
}

int OutputWindow::viewWidth() const {
    return viewWidthOf(signal.decodedWidth(), signal.decodedHeight());
}

int OutputWindow::viewWidthOf(int width, int height) const {
    // Adding 1 rounds the 4:3 width to the nearest pixel before zooming: height 200 gives 801 / 3
    // = 267, or 534 at zoom 2.
    return (aspect ? (height * 4 + 1) / 3 : width) * zoomFactor;
}

int OutputWindow::viewHeight() const {
    return signal.decodedHeight() * zoomFactor;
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
    if (decodedPicture.width() != signal.decodedWidth() ||
        decodedPicture.height() != signal.decodedHeight() ||
        decodedPicture.storage().get() == nullptr) {
        // draw decodes the whole picture, so all signal rows are brought up to date, not just the
        // requested ones.
        signal.updateRows(0, signal.signalPlane.height());
        draw();
        return;
    }
    signal.updateRows(first, end);
    decodeSignalRows(*signal.decoder, signal.signalPlane, decodedPicture, first, end);
    handIn();
}

void OutputWindow::handIn() {
    const Bitmap<DWORD>* source = &decodedPicture;
    if (shownPicture == Shown::input) {
        int w = decodedPicture.width();
        int h = decodedPicture.height();
        if (fittedInput.width() != w || fittedInput.height() != h ||
            fittedInput.storage().get() == nullptr) {
            // Decoded pixel (x + 3, 2y and 2y + 1) shows input pixel (x, y); the edges repeat.
            fittedInput = Bitmap<DWORD>(w, h);
            int inputWidth = inputPicture.width();
            int inputHeight = inputPicture.height();
            for (int y = 0; y < h; ++y) {
                DWORD* out = fittedInput.row(y);
                if (inputWidth <= 0 || inputHeight <= 0) {
                    std::fill(out, out + w, DWORD(0));
                    continue;
                }
                const Vector3<Byte>* in = inputPicture.row(std::min(y / 2, inputHeight - 1));
                for (int x = 0; x < w; ++x) {
                    const Vector3<Byte>& p = in[std::clamp(x - 3, 0, inputWidth - 1)];
                    // Packs x, y, z from the high byte down: (255, 128, 0) becomes 0xFF8000.
                    out[x] = DWORD(p.x) << 16 | DWORD(p.y) << 8 | DWORD(p.z);
                }
            }
        }
        source = &fittedInput;
    }
    int w = source->width();
    int h = source->height();
    bool plain = zoomFactor == 1 && !aspect;
    int viewW = viewWidthOf(w, h);
    int viewH = h * zoomFactor;
    if (drawingBitmap.width() != viewW || drawingBitmap.height() != viewH ||
        drawingBitmap.storage().get() == nullptr)
        drawingBitmap = Bitmap<DWORD>(viewW, viewH);
    if (plain) {
        drawingBitmap.copyFrom(*source);
    } else {
        // Nearest pixels: a column of the view shows the source column its centre falls in.
        std::vector<int> columns(static_cast<size_t>(viewW));
        // With w = 4 and viewW = 8, x = 3 gives 28 / 16 = 1; the result stays below w.
        for (int x = 0; x < viewW; ++x)
            columns[x] = static_cast<int>((2LL * x + 1) * w / (2LL * viewW));
        for (int y = 0; y < viewH; ++y) {
            const DWORD* in = source->row(y / zoomFactor);
            DWORD* out = drawingBitmap.row(y);
            for (int x = 0; x < viewW; ++x)
                out[x] = in[columns[x]];
        }
    }
    // The returned bitmap is the next one drawn into, hence the size and storage check before each
    // fill.
    drawingBitmap = setNextBitmap(drawingBitmap);
}
