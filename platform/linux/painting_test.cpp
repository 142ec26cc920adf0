/*
 * Checks how a child window is repainted on the headless display: which update rectangle a paint
 * gets, and which source pixels end up where. SetUp shows a parent with one picture child and
 * installs a paint handler that copies from the shared pixel buffer and logs the rectangle. A test
 * fills the buffer, invalidates an area, drains the queue so that the handler runs, and then reads
 * single pixels back. Nothing reaches the window until the queue is drained, so changing the
 * buffer alone leaves the old picture in place.
 */
#include "platform/linux/platform_fixture.h"

#include <vector>

namespace {

class PlatformPainting : public PlatformTest {
protected:
    static constexpr int width = 40;
    static constexpr int height = 30;

    void SetUp() override {
        PlatformTest::SetUp();
        parent = topLevel();
        picture = child(parent, u"Static", SS_OWNERDRAW, 5, 5, width, height);
        // Sub-classed, as picture windows are, so that its paint messages reach the handler.
        SetWindowLongPtrW(picture, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(&PlatformTest::recordingProcedure));
        // topLevel() creates the parent without WS_VISIBLE. Showing it marks the whole tree for
        // painting, so a full paint of the child is pending when a test starts.
        ShowWindow(parent, SW_SHOWNORMAL);
        pixels.assign(width * height, 0);
        paints.clear();
        // Paints as a picture window does: the update rectangle, clipped, from a top-down
        // buffer of the window's size, with the source y counted from the bottom.
        handler = [this](HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) {
            // Returning false hands the message on to DefWindowProcW, so just the picture's paints
            // are answered here.
            if (window != picture || message != WM_PAINT)
                return false;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            EXPECT_NE(dc, nullptr);
            RECT r = paint.rcPaint;
            // Logged before clipping, so tests see the rectangle exactly as BeginPaint reported
            // it.
            paints.push_back(r);
            r.bottom = std::min<LONG>(r.bottom, height);
            r.right = std::min<LONG>(r.right, width);
            if (r.right > r.left && r.bottom > r.top) {
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof info.bmiHeader;
                info.bmiHeader.biWidth = width;
                info.bmiHeader.biHeight = -height;
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 32;
                info.bmiHeader.biCompression = BI_RGB;
                // The source y counts from the bottom even for a top-down buffer. For the update
                // rectangle {4, 5, 12, 12} it is 30 - 12 = 18, which with 7 rows covers buffer
                // rows 5 to 11.
                EXPECT_NE(SetDIBitsToDevice(dc, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                            r.left, height - r.bottom, 0, height, pixels.data(),
                                            &info, DIB_RGB_COLORS),
                          0);
            }
            EndPaint(window, &paint);
            result = 0;
            return true;
        };
    }

    void drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }

    // Each row its own colour, so a wrong row shows.
    void fill(DWORD base) {
        // With fewer than 256 columns, x never carries into the row's byte: base 0x100000 gives
        // 0x101D27 at (39, 29).
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[y * width + x] = base + y * 0x100 + x;
    }

    HWND parent = nullptr;
    HWND picture = nullptr;
    std::vector<DWORD> pixels;
    std::vector<RECT> paints;
};

TEST_F(PlatformPainting, ANewWindowIsPaintedWholeOnce) {
    fill(0x100000);
    drain();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].right, width);
    EXPECT_EQ(paints[0].bottom, height);
    EXPECT_EQ(headlessPaintedPixel(picture, 0, 0), 0x100000u);
    EXPECT_EQ(headlessPaintedPixel(picture, 39, 29), 0x100000u + 29 * 0x100 + 39);
    // Column 40 is the first one outside. The expected value has its top byte set, which no colour
    // made by fill() here has.
    EXPECT_EQ(headlessPaintedPixel(picture, 40, 0), 0xFFFFFFFFu);
}

TEST_F(PlatformPainting, UpdateRectanglesGatherUntilPainted) {
    drain();
    // Forgets the first full paint, so that the counts below concern the two invalidations alone.
    paints.clear();
    RECT a{2, 3, 6, 8};
    RECT b{10, 1, 12, 4};
    InvalidateRect(picture, &a, FALSE);
    InvalidateRect(picture, &b, FALSE);
    drain();
    // The two rectangles arrive as one paint of their bounding box: the smaller left and top, the
    // larger right and bottom, so {2, 1, 12, 8}.
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].left, 2);
    EXPECT_EQ(paints[0].top, 1);
    EXPECT_EQ(paints[0].right, 12);
    EXPECT_EQ(paints[0].bottom, 8);
    // Outside the window is nothing to paint.
    RECT outside{100, 100, 120, 120};
    InvalidateRect(picture, &outside, FALSE);
    drain();
    EXPECT_EQ(paints.size(), 1u);
}

TEST_F(PlatformPainting, HiddenWindowsAreNotPainted) {
    // Hidden before anything was drained, so the full paint left pending by SetUp must be held
    // back.
    ShowWindow(parent, SW_HIDE);
    drain();
    EXPECT_TRUE(paints.empty());
    ShowWindow(parent, SW_SHOWNORMAL);
    drain();
    EXPECT_EQ(paints.size(), 1u);
}

TEST_F(PlatformPainting, APartialRepaintShowsTheRightRows) {
    fill(0x100000);
    drain();
    fill(0x200000);
    // Rows 5 to 11 and columns 4 to 11 only: off the middle, so that counting the source
    // rows from the wrong edge shows.
    RECT part{4, 5, 12, 12};
    InvalidateRect(picture, &part, FALSE);
    drain();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool repainted = x >= 4 && x < 12 && y >= 5 && y < 12;
            // Inside, (4, 5) must read 0x200504; just left of it, (3, 5) must still read 0x100503.
            DWORD expected = (repainted ? 0x200000u : 0x100000u) + y * 0x100 + x;
            ASSERT_EQ(headlessPaintedPixel(picture, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(PlatformPainting, DrawingIsClippedToTheUpdateRectangleWhilePainting) {
    drain();
    handler = [this](HWND window, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (window != picture || message != WM_PAINT)
            return false;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // Draws the whole window white, although just a corner is due for painting.
        std::vector<DWORD> white(width * height, 0xFFFFFF);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, white.data(), &info,
                          DIB_RGB_COLORS);
        EndPaint(window, &paint);
        result = 0;
        return true;
    };
    RECT part{0, 0, 3, 2};
    InvalidateRect(picture, &part, FALSE);
    drain();
    // The rectangle's right and bottom edges are exclusive: (2, 1) is its last pixel, while (3, 1)
    // and (2, 2) lie just outside and keep the zeros of the first paint.
    EXPECT_EQ(headlessPaintedPixel(picture, 2, 1), 0xFFFFFFu);
    EXPECT_EQ(headlessPaintedPixel(picture, 3, 1), 0u);
    EXPECT_EQ(headlessPaintedPixel(picture, 2, 2), 0u);
}

TEST_F(PlatformPainting, BottomUpPicturesAndOffsets) {
    drain();
    // Outside painting the whole client area may be drawn on.
    HDC dc = GetDC(picture);
    // A bottom-up picture of 4 x 3: buffer row 0 is the bottom row.
    std::vector<DWORD> small = {0x01, 0x02, 0x03, 0x04, 0x11, 0x12,
                                0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 4, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // Source rectangle: columns 1 to 2 of the two lower rows, shown at (20, 10).
    ASSERT_NE(SetDIBitsToDevice(dc, 20, 10, 2, 2, 1, 0, 0, 3, small.data(), &info, DIB_RGB_COLORS),
              0);
    // The two lower rows are buffer rows 0 and 1, and row 1 is the upper one on screen. So (20,
    // 10) shows small[1 * 4 + 1] = 0x12 and (20, 11) shows small[1] = 0x02.
    EXPECT_EQ(headlessPaintedPixel(picture, 20, 10), 0x12u);
    EXPECT_EQ(headlessPaintedPixel(picture, 21, 10), 0x13u);
    EXPECT_EQ(headlessPaintedPixel(picture, 20, 11), 0x02u);
    EXPECT_EQ(headlessPaintedPixel(picture, 21, 11), 0x03u);
    EXPECT_EQ(headlessPaintedPixel(picture, 22, 10), 0u);
    // Anything but 32-bit RGB is refused.
    info.bmiHeader.biBitCount = 24;
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 3, small.data(), &info, DIB_RGB_COLORS),
              0);
}

} // namespace
