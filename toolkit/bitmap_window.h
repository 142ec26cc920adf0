// BitmapWindow: a window that shows a 32-bit picture (0x00RRGGBB pixels, first row at the top)
// that a derived class renders in draw. Rendering and showing are decoupled by a three-slot
// exchange under a lock: the renderer hands in a finished bitmap with setNextBitmap and gets
// back a free one to render the next picture into; the window's own thread makes the handed-in
// picture the displayed one when the hand-in notice (WM_USER) arrives.
//
// A renderer's draw looks like this:
//     if (!drawingBitmap.storage().valid())
//         drawingBitmap = Bitmap<DWORD>(width(), height());
//     ... render into drawingBitmap ...
//     drawingBitmap = setNextBitmap(drawingBitmap);
#pragma once

#include "platform/win32.h"
#include "support/bitmap.h"
#include "toolkit/windows_window.h"

class BitmapWindow : public WindowsWindow {
public:
    BitmapWindow();
    ~BitmapWindow() override;

    // Renders the first picture (draw), then creates the native window.
    void create() override;
    // A new size needs a new picture: draw.
    void sizeChanged() override;
    // "Static", an owner-drawn child that the window paints itself.
    void setClass(WindowClass* windowClass) override;
    // Paints the displayed picture (WM_PAINT) and takes in a handed-in one (WM_USER).
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Called just before a paint copies pixels to the screen (slot 15).
    virtual void aboutToPaint() {}

    // Hands in a finished picture and returns the bitmap to render the next one into (empty
    // when the renderer must make a new one). Safe to call from any thread.
    Bitmap<DWORD> setNextBitmap(const Bitmap<DWORD>& bitmap);

    // The picture that painting shows (window thread only).
    const Bitmap<DWORD>& displayedBitmap() const { return displayed; }

private:
    void paint();

    CRITICAL_SECTION lock;
    Bitmap<DWORD> displayed;
    Bitmap<DWORD> next;
    Bitmap<DWORD> returned;
    BITMAPINFO header;
};
