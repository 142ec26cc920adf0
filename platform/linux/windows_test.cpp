/*
 * Checks the Linux windowing layer through the same Win32 calls a program makes: creation and
 * refusal, class registration, destruction order, subclassing, geometry, focus, mouse routing and
 * a display that cannot be opened. The tests share the fixture's two hooks: handler sees a message
 * first and returns true to answer it with its result or false to let it pass on, while received
 * logs messages in order. Creating windows already fills that log, so tests clear it right before
 * the step they measure. Subclassing also needs file-level state, because a window procedure is a
 * plain function pointer and can capture nothing.
 */
#include "platform/linux/platform_fixture.h"

#include <cerrno>
#include <string>

namespace {

using PlatformWindows = PlatformTest;

// Both creation messages must carry the caller's last argument unchanged, since this is how a
// program hands its own object to its window procedure. The handler collects the pointer from each
// and returns false, so creation runs on to success.
TEST_F(PlatformWindows, CreationSendsNonClientCreateThenCreateWithTheParameter) {
    int parameter = 0;
    std::vector<void*> seen;
    handler = [&seen](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        // The cast holds for these two messages alone: their lParam points to a CREATESTRUCTW.
        if (message == WM_NCCREATE || message == WM_CREATE)
            seen.push_back(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        return false;
    };
    // The class name is in lower case here and "Test Window" elsewhere, so this also covers lookup
    // that ignores case.
    HWND window = CreateWindowExW(0, u"test window", u"Title", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  nullptr, &parameter);
    ASSERT_NE(window, nullptr);
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[0].message, UINT(WM_NCCREATE));
    EXPECT_EQ(received[1].message, UINT(WM_CREATE));
    EXPECT_EQ(seen, (std::vector<void*>{&parameter, &parameter}));
    // A window left to the system gets a size of its own.
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_GT(client.right, 0);
    EXPECT_GT(client.bottom, 0);
    WCHAR text[16];
    // The count leaves out the terminating zero: "Title" gives 5, though 6 units are written.
    EXPECT_EQ(GetWindowTextW(window, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"Title");
}

// Each of the two creation messages can veto the window. The loop refuses at one and then at the
// other, and both times the caller must get null.
TEST_F(PlatformWindows, CreationRefusedByTheProcedureFails) {
    for (UINT refusing : {UINT(WM_NCCREATE), UINT(WM_CREATE)}) {
        SCOPED_TRACE(refusing);
        handler = [refusing](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message != refusing)
                return false;
            // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with
            // -1. A 0 from WM_CREATE would mean success, so one shared value would not do.
            result = message == WM_NCCREATE ? FALSE : -1;
            return true;
        };
        // Without this the second round would also count the WM_NCDESTROY of the first.
        received.clear();
        EXPECT_EQ(CreateWindowExW(0, MAKEINTATOM(atom), u"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr),
                  nullptr);
        // The half-made window is taken down properly.
        EXPECT_EQ(only(WM_NCDESTROY).size(), 1u);
    }
}

TEST_F(PlatformWindows, UnknownClassesAndParentsFail) {
    // The last error is errno on Linux, so clearing it proves that the failed call set ENOENT
    // itself.
    errno = 0;
    EXPECT_EQ(CreateWindowExW(0, u"No Such Class", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ENOENT));
    // The class exists this time; what fails is WS_CHILD with a null parent.
    EXPECT_EQ(CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(EINVAL));
}

// The fixture's class is already registered, so the same name in capitals must collide with it.
// The class can be removed once its last window is gone, and a second removal fails because the
// atom no longer names a class.
TEST_F(PlatformWindows, ClassesRegisterOnceAndStayWhileInUse) {
    WNDCLASSW again{};
    again.lpfnWndProc = DefWindowProcW;
    again.lpszClassName = u"TEST WINDOW";
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), DWORD(EEXIST));
    HWND window = topLevel();
    EXPECT_FALSE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(EBUSY));
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
    EXPECT_FALSE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
    EXPECT_FALSE(UnregisterClassW(u"Button", nullptr)); // the system's classes stay
}

// Owned windows go first and completely. Then WM_DESTROY runs from the parent down, each window
// before its children, and WM_NCDESTROY runs back up, each window after its children.
TEST_F(PlatformWindows, DestroyingGoesDownForDestroyAndUpForNonClientDestroy) {
    HWND parent = topLevel();
    HWND first = child(parent, u"Test Window", 0, 0, 0, 10, 10);
    HWND grandchild = child(first, u"Test Window", 0, 0, 0, 5, 5);
    HWND second = child(parent, u"Test Window", 0, 10, 0, 10, 10);
    // Without WS_CHILD the parent argument makes an owner, not a container; GetParent reports it
    // all the same.
    HWND owned = CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10,
                                 parent, nullptr, nullptr, nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_EQ(GetParent(owned), parent);
    received.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : received)
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.push_back({r.window, r.message});
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                         {owned, WM_DESTROY},
                         {owned, WM_NCDESTROY},
                         {parent, WM_DESTROY},
                         {first, WM_DESTROY},
                         {grandchild, WM_DESTROY},
                         {second, WM_DESTROY},
                         {grandchild, WM_NCDESTROY},
                         {first, WM_NCDESTROY},
                         {second, WM_NCDESTROY},
                         {parent, WM_NCDESTROY},
                     }));
    for (HWND gone : {parent, first, grandchild, second, owned})
        EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(PlatformWindows, WindowsStillWorkDuringTheirNonClientDestroy) {
    HWND parent = topLevel();
    HWND control = child(parent, u"Test Window", 0, 0, 0, 10, 10);
    LONG_PTR dataSeen = 0;
    handler = [&dataSeen, control](HWND window, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_NCDESTROY && window == control) {
            // What a toolkit reads to unbind its object.
            SetLastError(0);
            // A result of 0 could be stored data or a failure, so the last error is cleared before
            // the read and checked after it.
            dataSeen = GetWindowLongPtrW(window, GWLP_USERDATA);
            EXPECT_EQ(GetLastError(), 0u);
            EXPECT_TRUE(IsWindow(GetParent(window)));
        }
        return false;
    };
    // The value must not be 0, which dataSeen starts with; otherwise the final check would pass
    // even if the handler never ran.
    SetWindowLongPtrW(control, GWLP_USERDATA, 42);
    DestroyWindow(parent);
    EXPECT_EQ(dataSeen, 42);
}

LRESULT CALLBACK subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Must hold the replaced procedure before subclass is installed, since subclass forwards to it.
WNDPROC previous = nullptr;
int subclassCalls = 0;

// Answers WM_USER itself and forwards everything else, so a test can tell swallowed messages from
// forwarded ones.
LRESULT CALLBACK subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++subclassCalls;
    if (message == WM_USER)
        return 99;
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

TEST_F(PlatformWindows, SubclassingReplacesTheProcedureAndCanCallOn) {
    HWND window = topLevel();
    SetLastError(0);
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    EXPECT_EQ(previous, &PlatformTest::recordingProcedure);
    subclassCalls = 0;
    LONG_PTR old = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(old), previous);
    EXPECT_EQ(GetLastError(), 0u);
    received.clear();
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 99);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(SetWindowTextW(window, u"New")); // passed on to the class procedure
    EXPECT_EQ(only(WM_SETTEXT).size(), 1u);
    // One call for WM_USER and one for the WM_SETTEXT that SetWindowTextW sends.
    EXPECT_EQ(subclassCalls, 2);
    // Pointer-sized data keeps all its bits.
    LONG_PTR wide = static_cast<LONG_PTR>(0x123456789ABCDEF0ull);
    SetWindowLongPtrW(window, GWLP_USERDATA, wide);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), wide);
    // A stored 0 and a failure differ only in the last error.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), 0u);
    // WindowSystem starts its handles at 0x10000, so 4 names no window.
    EXPECT_EQ(GetWindowLongPtrW(reinterpret_cast<HWND>(0x4), GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), DWORD(EINVAL));
}

// Window sizes here exclude the frame: AdjustWindowRectEx leaves 320 as 320, and SetWindowPos with
// that size gives a client area of exactly 320 by 240.
TEST_F(PlatformWindows, GeometryIsTheClientSizeAndResizingSendsSize) {
    HWND window = topLevel(300, 200);
    RECT rectangle{0, 0, 320, 240};
    ASSERT_TRUE(AdjustWindowRectEx(&rectangle, WS_OVERLAPPEDWINDOW, FALSE, 0));
    EXPECT_EQ(rectangle.right - rectangle.left, 320);
    received.clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, rectangle.right - rectangle.left,
                             rectangle.bottom - rectangle.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
    auto sizes = only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(sizes[0].lParam), 320);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 240);
    EXPECT_TRUE(only(WM_MOVE).empty());
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    // The same size again changes nothing.
    received.clear();
    SetWindowPos(window, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(only(WM_SIZE).empty());
    // SWP_NOSIZE makes the zero width and height ignored, so this is a pure move.
    SetWindowPos(window, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    auto moves = only(WM_MOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(5, 6));
}

// The window losing the focus hears of it before the one gaining it, and SetFocus returns the
// loser. Destroying the focused window leaves no focus rather than passing it to the parent.
TEST_F(PlatformWindows, FocusMovesWithKillAndSetFocus) {
    HWND window = topLevel();
    HWND a = child(window, u"Test Window", 0, 0, 0, 10, 10);
    HWND b = child(window, u"Test Window", 0, 10, 0, 10, 10);
    received.clear();
    ShowWindow(window, SW_SHOWNORMAL); // showing activates the top level
    EXPECT_EQ(GetFocus(), window);
    SetFocus(a);
    received.clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].window, a);
    EXPECT_EQ(received[0].message, UINT(WM_KILLFOCUS));
    EXPECT_EQ(received[1].window, b);
    EXPECT_EQ(received[1].message, UINT(WM_SETFOCUS));
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(PlatformWindows, MouseGoesToTheCaptureElseThroughStaticsToTheirParent) {
    HWND window = topLevel();
    HWND picture = child(window, u"Static", SS_OWNERDRAW, 50, 40, 100, 80);
    HWND area = child(window, u"Test Window", 0, 200, 0, 50, 50);
    received.clear();
    // The point (3, 4) inside the static at (50, 40) reaches the parent as (53, 44), in the
    // parent's own coordinates.
    headlessMouse(picture, WM_LBUTTONDOWN, 3, 4, MK_LBUTTON);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, window);
    EXPECT_EQ(received[0].lParam, MAKELPARAM(53, 44));
    EXPECT_EQ(received[0].wParam, WPARAM(MK_LBUTTON));
    SetCapture(area);
    EXPECT_EQ(GetCapture(), area);
    received.clear();
    headlessMouse(picture, WM_MOUSEMOVE, 3, 4, MK_LBUTTON);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].window, area);
    // The captured window starts at x 200, so x becomes 53 - 200 = -147. GET_X_LPARAM keeps the
    // sign; LOWORD would read 65389.
    EXPECT_EQ(GET_X_LPARAM(received[0].lParam), 53 - 200); // may lie outside the window
    EXPECT_EQ(GET_Y_LPARAM(received[0].lParam), 44);
    received.clear();
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(only(WM_CAPTURECHANGED).size(), 1u);
}

// A refused display must fail creation with the layer's own error code, whose text names the
// display, because errno has no value for it.
TEST_F(PlatformWindows, WithoutADisplayCreationFailsWithItsName) {
    headlessRefuseDisplay(":42");
    errno = 0;
    EXPECT_EQ(CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    DWORD code = GetLastError();
    EXPECT_EQ(code, DWORD(ERROR_CANNOT_OPEN_DISPLAY));
    ASSERT_NE(platformErrorText(code), nullptr);
    EXPECT_STREQ(platformErrorText(code), "Cannot open display \":42\"");
    EXPECT_EQ(platformErrorText(DWORD(EINVAL)), nullptr); // the system describes its own codes
    // The message font is still to be had, so that the program gets as far as its first window.
    NONCLIENTMETRICSW metrics{};
    // The size without the trailing iPaddedBorderWidth must be accepted too; the full structure
    // has 504 bytes.
    metrics.cbSize = 500;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    EXPECT_NE(metrics.lfMessageFont.lfHeight, 0);
}

} // namespace
