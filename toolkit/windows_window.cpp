#include "toolkit/windows_window.h"

#include "support/encoding.h"
#include "support/exception.h"
#include "toolkit/window_data.h"

namespace {

// The signed 16-bit halves of a message parameter (sizes and client coordinates).
int lowSigned(LPARAM value) {
    return static_cast<short>(LOWORD(value));
}
int highSigned(LPARAM value) {
    return static_cast<short>(HIWORD(value));
}

// Escape and the control characters of Ctrl+letter: the program's own keys, which no control
// uses. Backspace, Tab and Return stay with the control that has the focus.
bool isShortcutCharacter(WPARAM c) {
    return c == 27 || (c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13);
}

// The function keys, likewise left to the program.
bool isShortcutKey(WPARAM key) {
    return key >= VK_F1 && key <= VK_F12;
}

// The overlapped, top-level style of a plain window of the program's class.
constexpr DWORD defaultStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// A failed CreateWindowExW: the platform may know a text the system's error codes do not
// have (no display to open).
[[noreturn]] void throwCreationFailure() {
    DWORD code = GetLastError();
    if (const char* text = platformErrorText(code))
        throw Exception(String(std::string(text)));
    throw systemErrorException(String(), code);
}

// Unbinds the window from its object first, so that the messages of the destruction do not
// reach it, then destroys it; the handle and the kept device context are cleared.
void destroyUnbound(HWND& handle, HDC& dc) {
    HWND window = handle;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (dc != nullptr)
        ReleaseDC(window, dc);
    dc = nullptr;
    handle = nullptr;
    DestroyWindow(window);
}

} // namespace

WindowsWindow::WindowsWindow()
    : handle(nullptr), dc(nullptr), windowStyle(0), resizing(false), classRecord(nullptr),
      extendedStyle(0), className(nullptr), menu(nullptr), previousWindowProcedure(nullptr) {}

WindowsWindow::~WindowsWindow() {
    // Unbound first, so that the messages of the destruction do not reach an object that is
    // half gone; what WM_NCDESTROY would have done for a bound window is done here instead.
    if (handle != nullptr)
        destroyUnbound(handle, dc);
    detach();
}

void WindowsWindow::setClass(WindowClass* windowClass) {
    classRecord = windowClass;
    setText(String("Tessel Window"));
    className = MAKEINTATOM(windowClass->atom());
    windowStyle = defaultStyle;
    extendedStyle = 0;
    menu = nullptr;
    for (WindowTemplate* child = firstChild(); child != nullptr; child = nextChild(child)) {
        if (auto* window = dynamic_cast<WindowsWindow*>(child))
            window->setClass(windowClass);
    }
}

void WindowsWindow::create() {
    // Creating again replaces the native windows, this one's and its children's, which are
    // made anew below. Bound, their going would take every object out of the tree (and a
    // root that lost its last child would post the quit message).
    destroyNativeWindows();

    HWND parentHandle = nullptr;
    if (auto* parentWindow = dynamic_cast<WindowsWindow*>(parent()))
        parentHandle = parentWindow->handle;

    WideString wideText(windowText);
    HWND window = CreateWindowExW(extendedStyle, className, wideText, windowStyle, x(), y(),
                                  width(), height(), parentHandle, menu,
                                  classRecord != nullptr ? classRecord->module() : nullptr, this);
    if (window == nullptr)
        throwCreationFailure();
    handle = window;

    previousWindowProcedure = reinterpret_cast<WNDPROC>(windowData(window, GWLP_WNDPROC));
    setWindowData(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure));

    dc = GetDC(window);
    if (dc == nullptr)
        throw lastErrorException();

    setWindowData(window, GWLP_USERDATA,
                  reinterpret_cast<LONG_PTR>(static_cast<WindowsWindow*>(this)));

    // Messages sent while the native window was being made did not reach this object.
    RECT client;
    if (GetClientRect(window, &client) == 0)
        throw lastErrorException();
    sizeSet(client.right - client.left, client.bottom - client.top);
    // A child stands where it was created (at 0, 0 when it had no position yet); a top-level
    // window has no position in a parent.
    int left = client.left;
    int top = client.top;
    if (parentHandle != nullptr && (windowStyle & WS_CHILD) != 0) {
        left = x() == useDefault ? 0 : x();
        top = y() == useDefault ? 0 : y();
    }
    positionSet(left, top);

    for (WindowTemplate* child = firstChild(); child != nullptr; child = nextChild(child)) {
        child->setParent(this);
        child->create();
    }

    WPARAM font = reinterpret_cast<WPARAM>(classRecord != nullptr ? classRecord->font() : nullptr);
    SendMessageW(window, WM_SETFONT, font, 0);
}

void WindowsWindow::destroyNativeWindows() {
    for (WindowTemplate* child = firstChild(); child != nullptr; child = nextChild(child)) {
        if (auto* window = dynamic_cast<WindowsWindow*>(child))
            window->destroyNativeWindows();
    }
    if (handle != nullptr)
        destroyUnbound(handle, dc);
}

void WindowsWindow::invalidateRectangle(int x, int y, int width, int height) {
    // Before the native window exists there is nothing to repaint (and a null window would
    // mean every window of the system).
    if (handle == nullptr)
        return;
    RECT rectangle{x, y, x + width, y + height};
    if (InvalidateRect(handle, &rectangle, FALSE) == 0)
        throw lastErrorException();
}

void WindowsWindow::sizeSet(int width, int height) {
    recordSize(width, height);
}

void WindowsWindow::positionSet(int x, int y) {
    recordPosition(x, y);
}

LRESULT WindowsWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        sizeSet(lowSigned(lParam), highSigned(lParam));
        if (width() != 0 && height() != 0) {
            sizeChanged();
            invalidate();
            resizing = true;
        }
        break;
    case WM_KILLFOCUS:
        releaseCapture();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (key(static_cast<int>(wParam), false))
            return 0;
        // A control with the focus hands the program's keys to the window it sits in, so
        // that they work whichever control was clicked last.
        if ((windowStyle & WS_CHILD) != 0 && isShortcutKey(wParam) && parent() != nullptr) {
            parent()->key(static_cast<int>(wParam), false);
            return 0;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (key(static_cast<int>(wParam), true))
            return 0;
        break;
    case WM_CHAR:
        if ((windowStyle & WS_CHILD) != 0 && isShortcutCharacter(wParam) && parent() != nullptr) {
            parent()->character(static_cast<int>(wParam));
            return 0;
        }
        character(static_cast<int>(wParam));
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        if (mouse(lowSigned(lParam), highSigned(lParam), static_cast<int>(wParam)))
            SetCapture(handle);
        break;
    case WM_EXITSIZEMOVE:
        if (resizing)
            resizeFinished();
        resizing = false;
        break;
    }
    return callPrevious(message, wParam, lParam);
}

LRESULT WindowsWindow::callPrevious(UINT message, WPARAM wParam, LPARAM lParam) {
    if (previousWindowProcedure != nullptr)
        return CallWindowProcW(previousWindowProcedure, handle, message, wParam, lParam);
    return DefWindowProcW(handle, message, wParam, lParam);
}

SIZE WindowsWindow::textExtent(const String& text) {
    WideString wide(text);
    SIZE extent{0, 0};
    if (GetTextExtentPoint32W(dc, wide, wide.count() - 1, &extent) == 0)
        throw lastErrorException();
    return extent;
}

void WindowsWindow::setText(const String& text) {
    windowText = text;
    if (handle != nullptr && SetWindowTextW(handle, WideString(text)) == 0)
        throw lastErrorException();
}

void WindowsWindow::setSize(int width, int height) {
    if (handle == nullptr) {
        sizeSet(width, height);
        return;
    }
    // The pair is the wanted client area; the frame comes on top.
    RECT rectangle{0, 0, width, height};
    BOOL hasMenu = (windowStyle & WS_CHILD) == 0 && GetMenu(handle) != nullptr;
    if (AdjustWindowRectEx(&rectangle, windowStyle, hasMenu, extendedStyle) == 0)
        throw lastErrorException();
    if (SetWindowPos(handle, nullptr, 0, 0, rectangle.right - rectangle.left,
                     rectangle.bottom - rectangle.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER) == 0)
        throw lastErrorException();
    recordSize(width, height);
}

void WindowsWindow::setPosition(int x, int y) {
    if (handle == nullptr) {
        positionSet(x, y);
        return;
    }
    if (SetWindowPos(handle, nullptr, x, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER) == 0)
        throw lastErrorException();
    recordPosition(x, y);
}

void WindowsWindow::detach() {
    WindowTemplate* child = firstChild();
    while (child != nullptr) {
        WindowTemplate* following = nextChild(child);
        if (ContainerWindow* childParent = child->parent()) {
            childParent->childRemoved(child);
            child->unlink();
            child->setParent(nullptr);
        }
        child = following;
    }
    if (ContainerWindow* ownParent = parent()) {
        ownParent->childRemoved(this);
        unlink();
        setParent(nullptr);
    }
}
