// Painting: update rectangles, device contexts, pixels, fonts and text, system metrics and
// message boxes.
#include "platform/linux/window_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Inverted rectangles count as empty too, which lets intersection detect areas that do not meet.
bool empty(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

RECT intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Areas that do not meet give an inverted rectangle, such as left 20 and right 10, which is
    // replaced by all zeros so that callers see one form of empty.
    return empty(r) ? RECT{} : r;
}

// Gives the bounding box, which can cover more than both areas: (5,5,10,10) and (20,20,30,30) give
// (5,5,30,30). Empty operands are skipped, since a zero rectangle would otherwise stretch the
// result to the origin.
RECT unite(const RECT& a, const RECT& b) {
    if (empty(a))
        return b;
    if (empty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT clientOf(const NativeWindow& window) {
    return RECT{0, 0, window.width, window.height};
}

void invalidate(NativeWindow& window, const RECT* rectangle) {
    // A null rectangle means the whole client area. Anything else is clipped to it, so an area
    // entirely outside adds nothing to the update.
    RECT area =
        rectangle == nullptr ? clientOf(window) : intersection(*rectangle, clientOf(window));
    window.update = unite(window.update, area);
}

// Keeps what was painted where the new size still covers it.
void fitPixels(NativeWindow& window) {
    if (window.pixelsWidth == window.width && window.pixelsHeight == window.height)
        return;
    std::vector<uint32_t> pixels(static_cast<size_t>(window.width) * window.height, 0);
    int w = std::min(window.width, window.pixelsWidth);
    int h = std::min(window.height, window.pixelsHeight);
    // Rows are copied one at a time because the two buffers differ in row length: growing from 3
    // to 5 pixels wide moves old pixels 3 to 5 to places 5 to 7. Newly uncovered pixels stay 0,
    // which is black.
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * window.width],
                    &window.pixels[static_cast<size_t>(y) * window.pixelsWidth], w * 4);
    window.pixels = std::move(pixels);
    window.pixelsWidth = window.width;
    window.pixelsHeight = window.height;
}

LOGFONTW fallbackFont() {
    LOGFONTW font{};
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole cell.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Sans";
    // The array's end includes its terminating zero, so the copied face name is terminated too.
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

} // namespace

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rectangle, BOOL) {
    WindowSystem& system = windowSystem();
    if (handle == nullptr) {
        // The same rectangle is applied in each window's own client coordinates and clipped to
        // that window's size.
        for (NativeWindow* window : system.windows())
            invalidate(*window, rectangle);
        return TRUE;
    }
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return FALSE;
    invalidate(*window, rectangle);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND handle, LPPAINTSTRUCT paint) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return nullptr;
    if (paint == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    // The handle is the address of the context inside the window, so nothing is allocated or
    // freed, and it must not be used after the window is gone.
    paint->hdc = reinterpret_cast<HDC>(&window->dc);
    // Clipped again because the window may have shrunk since the area was invalidated.
    paint->rcPaint = intersection(window->update, clientOf(*window));
    // Nothing is erased: the windows of this program paint every pixel they own.
    paint->fErase = FALSE;
    // Cleared here, after rcPaint has taken its copy, and not in EndPaint: whatever is invalidated
    // during painting then remains for another paint message.
    window->update = RECT{};
    window->dc.painting = true;
    window->dc.clip = paint->rcPaint;
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND handle, const PAINTSTRUCT*) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return FALSE;
    // From here drawing is limited by the client area alone; the old clip stays in the context but
    // is ignored while painting is false.
    window->dc.painting = false;
    return TRUE;
}

HDC WINAPI GetDC(HWND handle) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return nullptr; // the screen's own context is not offered
    return reinterpret_cast<HDC>(&window->dc);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
    // There is nothing to release, as the context is part of its window; the call just checks that
    // the handle belongs to one.
    if (windowSystem().windowOf(dc) == nullptr) {
        errno = EINVAL;
        return 0;
    }
    return 1;
}

// Copies 32-bit pixels into the window's own buffer, then tells the display which area to show.
// Success returns the number of scans supplied, even if clipping left nothing to draw; 0 means bad
// arguments or no scans.
int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT colourUse) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.windowOf(dc);
    if (window == nullptr || bits == nullptr || info == nullptr || colourUse != DIB_RGB_COLORS) {
        errno = EINVAL;
        return 0;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // The size limits also catch negative sizes passed as DWORD, since -1 arrives as 0xFFFFFFFF,
    // and keep the signed arithmetic below in range.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        errno = EINVAL;
        return 0;
    }
    if (lines == 0)
        return 0;
    const int dibWidth = header.biWidth;
    const bool topDown = header.biHeight < 0;
    // Widened before negating, because the lowest 32-bit height has no positive counterpart in 32
    // bits.
    const long long dibHeight =
        topDown ? -static_cast<long long>(header.biHeight) : header.biHeight;
    const auto* source = static_cast<const uint32_t*>(bits);

    // Must come before any pixel is addressed: the loop uses the window's current width as row
    // length, which matches the buffer only once it has been refitted.
    fitPixels(*window);
    // While painting, drawing is held to the update rectangle that BeginPaint saved; through GetDC
    // it may reach the whole client area.
    RECT clip = window->dc.painting ? window->dc.clip : clientOf(*window);
    clip = intersection(clip, clientOf(*window));
    RECT destination{xDest, yDest, static_cast<LONG>(xDest + static_cast<long long>(width)),
                     static_cast<LONG>(yDest + static_cast<long long>(height))};
    RECT drawn = intersection(clip, destination);
    if (empty(drawn))
        return static_cast<int>(lines);
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        // The source rectangle is in the picture's own coordinates, whose origin is the
        // bottom-left corner for top-down pictures too: destination row r shows picture row
        // ySrc + height - 1 - r counted from the bottom.
        long long fromBottom = static_cast<long long>(ySrc) + height - 1 - (y - yDest);
        if (fromBottom < static_cast<long long>(startScan) ||
            fromBottom >= static_cast<long long>(startScan) + lines || fromBottom >= dibHeight ||
            fromBottom < 0)
            continue;
        // The buffer holds the scans from startScan on: in picture order for top-down
        // pictures, bottom row first otherwise.
        long long row = topDown ? static_cast<long long>(startScan) + lines - 1 - fromBottom
                                : fromBottom - startScan;
        // Rows of 32-bit pixels need no padding, so the row length is the picture's width. For a
        // 4-row picture drawn whole at yDest 10, destination row 10 has fromBottom 3, which is
        // buffer row 0 if top-down and row 3 if bottom-up.
        const uint32_t* sourceRow = source + row * dibWidth;
        uint32_t* target = &window->pixels[static_cast<size_t>(y) * window->width];
        for (int x = drawn.left; x < drawn.right; ++x) {
            long long column = static_cast<long long>(xSrc) + (x - xDest);
            // The source rectangle may reach past the picture's sides; those pixels are left as
            // they were. The mask drops the unused high byte to keep the 0x00RRGGBB form.
            if (column >= 0 && column < dibWidth)
                target[x] = sourceRow[column] & 0x00FFFFFF;
        }
    }
    if (Display* display = system.display())
        display->painted(*window, drawn);
    return static_cast<int>(lines);
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return windowSystem().addFont(*font);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    // Fonts are the one kind of object deleted here; a handle that the window system does not know
    // as a font fails.
    if (!windowSystem().removeFont(static_cast<HFONT>(object))) {
        errno = EINVAL;
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.windowOf(dc);
    // A null text is accepted with length 0 and measured as an empty string.
    if (window == nullptr || size == nullptr || length < 0 || (text == nullptr && length > 0)) {
        errno = EINVAL;
        return FALSE;
    }
    Display* display = system.display();
    if (display == nullptr)
        return FALSE;
    *size = display->measureText(
        window, std::u16string_view(text == nullptr ? u"" : text, static_cast<size_t>(length)));
    return TRUE;
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT parameter, PVOID data, UINT) {
    if (action != SPI_GETNONCLIENTMETRICS || data == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    auto* metrics = static_cast<NONCLIENTMETRICSW*>(data);
    // The older layout ends before the padded border width.
    constexpr UINT olderSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    // The caller states the size twice, in cbSize and in the parameter. Both must agree on one of
    // the two known layouts, because that size decides how much is written.
    if (metrics->cbSize != parameter || (parameter != olderSize && parameter != sizeof *metrics)) {
        errno = EINVAL;
        return FALSE;
    }
    // Without a display the program can still be set up; creating its first window then
    // reports that the display cannot be opened.
    Display* display = windowSystem().display();
    LOGFONTW font = display != nullptr ? display->messageFont() : fallbackFont();
    // Clears all but the leading cbSize, and only as far as the caller's stated size, so the
    // older, shorter structure is not overrun. It must precede the assignments below.
    std::memset(static_cast<char*>(data) + sizeof(UINT), 0, parameter - sizeof(UINT));
    metrics->iBorderWidth = 1;
    metrics->iScrollWidth = 16;
    metrics->iScrollHeight = 16;
    metrics->iCaptionWidth = 22;
    metrics->iCaptionHeight = 22;
    metrics->iSmCaptionWidth = 16;
    metrics->iSmCaptionHeight = 16;
    metrics->iMenuWidth = 18;
    metrics->iMenuHeight = 18;
    metrics->lfCaptionFont = metrics->lfSmCaptionFont = metrics->lfMenuFont =
        metrics->lfStatusFont = metrics->lfMessageFont = font;
    return TRUE;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    WindowSystem& system = windowSystem();
    Display* display = system.display();
    // Without a display nobody can answer; 0 is the Windows result for a box that could not be
    // shown and matches no button.
    if (display == nullptr)
        return 0;
    return display->messageBox(system.find(owner), text == nullptr ? u"" : text,
                               caption == nullptr ? u"Error" : caption, type);
}
