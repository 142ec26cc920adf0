#include "toolkit/bitmap_window.h"

#include "support/exception.h"

#include <algorithm>
#include <cstring>

namespace {

// WS_CHILD | WS_VISIBLE | SS_OWNERDRAW: a static that never paints itself.
constexpr DWORD bitmapStyle = WS_CHILD | WS_VISIBLE | SS_OWNERDRAW;

// Holds the lock for one scope.
class Locked {
public:
    explicit Locked(CRITICAL_SECTION* lock) : lock(lock) { EnterCriticalSection(lock); }
    ~Locked() { LeaveCriticalSection(lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CRITICAL_SECTION* lock;
};

// Ends the paint on every way out, so that a failed paint does not leave the window invalid
// (and WM_PAINT coming back for ever).
class Painting {
public:
    explicit Painting(HWND window) : window(window) {
        if (BeginPaint(window, &paint) == nullptr)
            throw lastErrorException();
    }
    ~Painting() { EndPaint(window, &paint); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    PAINTSTRUCT paint;

private:
    HWND window;
};

} // namespace

BitmapWindow::BitmapWindow() {
    InitializeCriticalSection(&lock);
    std::memset(&header, 0, sizeof(header));
}

BitmapWindow::~BitmapWindow() {
    returned = Bitmap<DWORD>();
    next = Bitmap<DWORD>();
    displayed = Bitmap<DWORD>();
    DeleteCriticalSection(&lock);
}

void BitmapWindow::create() {
    std::memset(&header, 0, sizeof(header));
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    draw();
    WindowsWindow::create();
}

void BitmapWindow::sizeChanged() {
    draw();
}

void BitmapWindow::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(WC_STATICW);
    setStyle(bitmapStyle);
}

Bitmap<DWORD> BitmapWindow::setNextBitmap(const Bitmap<DWORD>& bitmap) {
    Locked locked(&lock);
    next = bitmap;
    // Before the native window exists the notice has nowhere to go; the picture shows from
    // the next hand-in.
    if (hWnd() != nullptr)
        PostMessageW(hWnd(), WM_USER, 0, 0);
    return returned;
}

LRESULT BitmapWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_USER: {
        {
            Locked locked(&lock);
            returned = displayed;
            displayed = next;
        }
        // A picture handed in must reach the screen even when nothing else repaints the
        // window: the gamut's animation frames are only handed in, and the next frame is
        // scheduled from the paint that shows this one.
        InvalidateRect(hWnd(), nullptr, FALSE);
        return 0;
    }
    case WM_PAINT:
        paint();
        return 0;
    }
    return WindowsWindow::handleMessage(message, wParam, lParam);
}

// The displayed slot is changed only by WM_USER on this same thread, so painting needs no lock.
void BitmapWindow::paint() {
    Painting painting(hWnd());
    const RECT& area = painting.paint.rcPaint;
    if (area.left == area.right || area.top == area.bottom || displayed.data() == nullptr)
        return;
    // The picture is read as rows of its own stride; clip to the window and to the picture,
    // so that a picture of another size than the window is never read beyond its end.
    int pixelsPerRow = displayed.stride() / static_cast<int>(sizeof(DWORD));
    int pictureHeight = displayed.height();
    int left = std::max<int>(area.left, 0);
    int top = std::max<int>(area.top, 0);
    int right = std::min<int>({area.right, width(), displayed.width()});
    int bottom = std::min<int>({area.bottom, height(), pictureHeight});
    int paintWidth = right - left;
    int paintHeight = bottom - top;
    if (paintWidth <= 0 || paintHeight <= 0)
        return;
    header.bmiHeader.biWidth = pixelsPerRow;
    header.bmiHeader.biHeight = -pictureHeight; // top-down rows
    aboutToPaint();
    // For a top-down picture the source y counts from the bottom edge.
    if (SetDIBitsToDevice(painting.paint.hdc, left, top, paintWidth, paintHeight, left,
                          pictureHeight - bottom, 0, pictureHeight, displayed.data(), &header,
                          DIB_RGB_COLORS) == 0)
        throw lastErrorException();
}
