// Window classes and windows: creation, destruction, geometry, text and window data.
#include "platform/linux/window_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Top-level windows the program leaves to the system get this client size.
constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;

// Only its address matters: it serves as a module handle that is not null.
int moduleMarker;

void markDestroying(NativeWindow* window) {
    // The flag makes a nested DestroyWindow on any window of the tree return at once, for instance
    // from a WM_DESTROY handler. Owned windows are not marked, since DestroyWindow deals with them
    // one by one.
    window->destroying = true;
    for (NativeWindow* child : window->children)
        markDestroying(child);
}

bool contains(NativeWindow* ancestor, NativeWindow* window) {
    // A window counts as containing itself. The walk follows parents and not owners, so a dialog
    // is not inside the window that owns it.
    for (; window != nullptr; window = window->parent)
        if (window == ancestor)
            return true;
    return false;
}

// WM_DESTROY goes to the window first, then down to its children.
void sendDestroy(HWND handle) {
    // Works with handles and looks them up again after a message, because a handler may destroy
    // windows and leave pointers to them dangling.
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return;
    sendTo(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    if ((window = windowSystem().find(handle)) != nullptr)
        for (NativeWindow* child : window->children)
            children.push_back(child->handle);
    for (HWND child : children)
        sendDestroy(child);
}

// WM_NCDESTROY goes to the children first; each window is freed after its own message.
void finalDestroy(HWND handle) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.find(handle);
    if (window == nullptr)
        return;
    // Copied because each child takes itself out of this list when it is freed, which would upset
    // a loop running over the list itself.
    std::vector<HWND> children;
    for (NativeWindow* child : window->children)
        children.push_back(child->handle);
    for (HWND child : children)
        finalDestroy(child);
    // The children's handlers ran in between, so the window may be gone by now; the same holds
    // after WM_NCDESTROY.
    if ((window = system.find(handle)) == nullptr)
        return;
    sendTo(window, WM_NCDESTROY, 0, 0);
    if ((window = system.find(handle)) == nullptr)
        return;
    // From here on, what still refers to the window is undone before it is removed: timers, queued
    // messages, capture, focus and the lists of its parent and owner.
    system.killTimersOf(handle);
    system.discardMessagesFor(handle);
    if (system.capture == window)
        system.capture = nullptr;
    if (system.focus == window)
        system.focus = nullptr;
    // Told while the record still exists, since the display is handed a reference to it.
    if (Display* display = system.display())
        display->destroyed(*window);
    if (NativeWindow* parent = window->parent) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
    }
    if (NativeWindow* owner = window->owner) {
        auto& list = owner->owned;
        list.erase(std::remove(list.begin(), list.end(), window), list.end());
    }
    // Windows still listed as owned live on. Without this, GetParent on one of them would follow a
    // pointer to a freed owner.
    for (NativeWindow* owned : window->owned)
        owned->owner = nullptr;
    // Balances the increment in CreateWindowExW; UnregisterClassW refuses a class until this count
    // is back to 0.
    if (window->windowClass != nullptr)
        --window->windowClass->windows;
    system.remove(window);
}

void invalidateAll(NativeWindow* window) {
    // Each rectangle is in its own window's client coordinates, so children start at 0, 0 too,
    // wherever they sit in the parent.
    window->update = RECT{0, 0, window->width, window->height};
    for (NativeWindow* child : window->children)
        invalidateAll(child);
}

} // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName) {
    // Only the program itself can be asked for, by a null name.
    if (moduleName != nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(&moduleMarker);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == 0) {
        errno = EINVAL;
        return 0;
    }
    WindowSystem& system = windowSystem();
    WindowClassRecord* existing = system.findClass(windowClass->lpszClassName);
    // A name in use by a system class may be registered by the program as well; only a second
    // registration by the program fails.
    if (existing != nullptr && !existing->system) {
        errno = EEXIST;
        return 0;
    }
    auto record = std::make_unique<WindowClassRecord>();
    record->name = windowClass->lpszClassName;
    record->info = *windowClass;
    // These strings belong to the caller and may not outlive the call, so the stored copy must not
    // point to them. The name has its own field.
    record->info.lpszClassName = nullptr;
    record->info.lpszMenuName = nullptr;
    record->kind = ControlKind::plain;
    return system.addClass(std::move(record));
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE) {
    WindowSystem& system = windowSystem();
    WindowClassRecord* record = system.findClass(className);
    if (record == nullptr || record->system) {
        errno = ENOENT;
        return FALSE;
    }
    // Windows point to their class record, so it cannot go while one of them exists.
    if (record->windows > 0) {
        errno = EBUSY;
        return FALSE;
    }
    system.removeClass(record);
    return TRUE;
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName) {
    ULONG_PTR id = reinterpret_cast<ULONG_PTR>(cursorName);
    // Only the system's cursors exist; the display shows its own pointer for all of them.
    if (instance != nullptr || !IS_INTRESOURCE(cursorName) || id < 32512 || id > 32515) {
        errno = ENOENT;
        return nullptr;
    }
    // The handle is just the id in another type: nothing is allocated, and it cannot be null
    // because the ids accepted start at 32512.
    return reinterpret_cast<HCURSOR>(id);
}

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parentHandle, HMENU menu,
                            HINSTANCE instance, LPVOID parameter) {
    // Works in a fixed order: check the arguments, fill the record, link it to its parent or
    // owner, tell the display, then send WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE. Failures
    // before the record is added leave nothing behind; after that, a refusal is undone through
    // DestroyWindow.
    WindowSystem& system = windowSystem();
    WindowClassRecord* windowClass = system.findClass(className);
    if (windowClass == nullptr) {
        errno = ENOENT;
        return nullptr;
    }
    NativeWindow* parent = nullptr;
    if (parentHandle != nullptr && (parent = system.lookUp(parentHandle)) == nullptr)
        return nullptr;
    // This bit decides what parentHandle means: the parent of a child window, or else the owner of
    // a top-level one. Only a child cannot do without it.
    bool child = (style & WS_CHILD) != 0;
    if (child && parent == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    Display* display = system.display();
    if (display == nullptr)
        return nullptr;

    auto made = std::make_unique<NativeWindow>();
    // The pointer stays usable after ownership moves into the window system below.
    NativeWindow* window = made.get();
    window->windowClass = windowClass;
    window->kind = windowClass->kind;
    window->style = style;
    window->exStyle = exStyle;
    window->text = wideText(windowName);
    window->procedure = windowClass->info.lpfnWndProc;
    window->instance = instance;
    // For a child the menu argument is its id. For a top-level window the menu is only passed on
    // in the CREATESTRUCTW and is not attached here.
    window->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
    // A default x also discards the y given, just as a default width discards the height below.
    // Children have no default place and go to 0, 0.
    if (x == CW_USEDEFAULT) {
        x = y = 0;
        window->defaultPosition = !child;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : defaultWidth;
        height = child ? 0 : defaultHeight;
    }
    window->x = x;
    window->y = y;
    // Negative sizes become 0, so the update rectangle below is never inverted.
    window->width = std::max(width, 0);
    window->height = std::max(height, 0);
    if (child) {
        window->parent = parent;
    } else {
        window->owner = parent;
    }
    // Must come before the display and the messages, because handlers reach the window through its
    // handle.
    HWND handle = system.add(std::move(made));
    ++windowClass->windows;
    if (child)
        parent->children.push_back(window);
    else if (parent != nullptr)
        parent->owned.push_back(window);
    display->created(*window);
    // The height is settled here, before the update rectangle and the CREATESTRUCTW are filled
    // from it.
    if (window->kind == ControlKind::comboBox)
        window->height = display->comboBoxHeight(*window);
    window->update = RECT{0, 0, window->width, window->height};

    CREATESTRUCTW create{};
    create.lpCreateParams = parameter;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parentHandle;
    // Taken from the record, not the arguments, so handlers see resolved values: a top-level
    // window with default width reports 640 by 480, not CW_USEDEFAULT.
    create.cy = window->height;
    create.cx = window->width;
    create.y = window->y;
    create.x = window->x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    LPARAM lParam = reinterpret_cast<LPARAM>(&create);
    // The two messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1. A default answer of 0 to WM_CREATE therefore lets creation go on.
    bool refused = sendTo(window, WM_NCCREATE, 0, lParam) == 0;
    if (!refused && (window = system.find(handle)) != nullptr)
        refused = sendTo(window, WM_CREATE, 0, lParam) == -1;
    // A window that a handler has already destroyed counts as refused too, and then there is
    // nothing left to destroy.
    if (refused || (window = system.find(handle)) == nullptr) {
        if (system.find(handle) != nullptr)
            DestroyWindow(handle);
        // Set last, because the handlers run by DestroyWindow may change errno.
        errno = ECANCELED;
        return nullptr;
    }
    // Width goes in the low word and height in the high word, so 640 by 480 gives 0x01E00280. The
    // window is looked up again after each message, since the handler may have destroyed it.
    sendTo(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    if ((window = system.find(handle)) != nullptr)
        sendTo(window, WM_MOVE, 0, MAKELPARAM(window->x, window->y));
    if ((window = system.find(handle)) != nullptr && !child && window->visible())
        SetFocus(handle); // a top level shown at once is activated
    return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return FALSE;
    // Destruction is already under way further up the call stack, so a handler that calls this
    // again is told it succeeded.
    if (window->destroying)
        return TRUE;
    markDestroying(window);
    // Owned windows go before their owner, as on Windows.
    std::vector<HWND> owned;
    // Copied first, because each owned window removes itself from the list while it is destroyed.
    for (NativeWindow* w : window->owned)
        owned.push_back(w->handle);
    for (HWND w : owned)
        DestroyWindow(w);
    if (system.focus != nullptr && contains(window, system.focus)) {
        NativeWindow* focus = system.focus;
        // Cleared before the message, so the handler sees that nothing has the focus. This applies
        // to a focused descendant as well as to the window itself.
        system.focus = nullptr;
        sendTo(focus, WM_KILLFOCUS, 0, 0);
        if (Display* display = system.display())
            display->focusChanged(nullptr);
    }
    // Released while the window still exists, so that the holder gets its WM_CAPTURECHANGED.
    if (system.capture != nullptr && contains(window, system.capture))
        ReleaseCapture();
    // Two passes over the tree: WM_DESTROY goes from the parent down while the records are still
    // there, then finalDestroy frees them from the children up.
    sendDestroy(handle);
    finalDestroy(handle);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) {
    return windowSystem().find(handle) != nullptr;
}

HWND WINAPI GetParent(HWND handle) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return nullptr;
    // A top-level window has no parent, so its owner is returned instead, or null if it has none.
    NativeWindow* parent = window->isChild() ? window->parent : window->owner;
    return parent == nullptr ? nullptr : parent->handle;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return FALSE;
    bool was = window->visible();
    bool show = command != SW_HIDE;
    if (show != was) {
        // Sent before the style changes, so a handler still finds the old visibility. It may also
        // destroy the window, hence the lookup that follows.
        sendTo(window, WM_SHOWWINDOW, show, 0);
        if ((window = system.find(handle)) == nullptr)
            return was;
        window->style = show ? window->style | WS_VISIBLE : window->style & ~WS_VISIBLE;
        // The children are marked along with the window, so that the whole tree is drawn afresh.
        if (show)
            invalidateAll(window);
        if (Display* display = system.display())
            display->visibilityChanged(*window);
    }
    bool activate = command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                    command != SW_SHOWMINNOACTIVE;
    // If the focus is already somewhere inside this window it stays there; otherwise showing a
    // window again would take it from the control in use. This also applies to a window that was
    // visible already.
    if (show && activate && !window->isChild() &&
        (system.focus == nullptr || topLevelOf(system.focus) != window))
        SetFocus(handle);
    // The visibility before the call, not a sign of success.
    return was;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rectangle) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return FALSE;
    if (rectangle == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    *rectangle = RECT{0, 0, window->width, window->height};
    return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rectangle, DWORD, BOOL, DWORD) {
    if (rectangle == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    // The window manager draws frames and captions outside the client area, so a window's
    // size here is its client size.
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return FALSE;
    Display* display = system.display();
    bool moved = false;
    bool sized = false;
    // Only a real change counts as a move, so setting the same position again sends no WM_MOVE. A
    // position set here also replaces the default one.
    if (!(flags & SWP_NOMOVE) && (x != window->x || y != window->y)) {
        window->x = x;
        window->y = y;
        window->defaultPosition = false;
        moved = true;
    }
    if (!(flags & SWP_NOSIZE)) {
        width = std::max(width, 0);
        // A drop-down list is given the height it has when open; closed it keeps its own.
        height = window->kind == ControlKind::comboBox && display != nullptr
                     ? display->comboBoxHeight(*window)
                     : std::max(height, 0);
        // Compared after the height was adjusted, so a drop-down list given nothing but a new open
        // height does not count as resized.
        if (width != window->width || height != window->height) {
            window->width = width;
            window->height = height;
            sized = true;
        }
    }
    // The display hears once of both changes, before any handler runs.
    if (display != nullptr && (moved || sized))
        display->geometryChanged(*window);
    // SW_SHOWNA shows the window without giving it the focus. ShowWindow may run handlers, so the
    // window is looked up again before each message below.
    if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0)
        ShowWindow(handle, flags & SWP_SHOWWINDOW ? SW_SHOWNA : SW_HIDE);
    if (sized && (window = system.find(handle)) != nullptr) {
        // A new size makes the whole window due for painting; a move alone does not.
        window->update = RECT{0, 0, window->width, window->height};
        sendTo(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
    }
    if (moved && (window = system.find(handle)) != nullptr)
        sendTo(window, WM_MOVE, 0, MAKELPARAM(window->x, window->y));
    return TRUE;
}

BOOL WINAPI SetWindowTextW(HWND handle, LPCWSTR text) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return FALSE;
    // Goes through the window's procedure, so a sub-classed window can step in. By default
    // DefWindowProcW stores the text and tells the display.
    return sendTo(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextW(HWND handle, LPWSTR text, int size) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return 0;
    // The size counts characters including the terminator; the result leaves the terminator out.
    return static_cast<int>(
        sendTo(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

// Neither function touches errno when it succeeds: callers tell a stored 0 from a failure by
// clearing the last error first.
LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_USERDATA:
        return window->userData;
    case GWLP_ID:
        return window->id;
    case GWL_STYLE:
        // Passing through LONG extends the sign: a style with bit 31 set, such as 0x80000000,
        // comes back as a negative number.
        return static_cast<LONG_PTR>(static_cast<LONG>(window->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT: {
        NativeWindow* parent = window->isChild() ? window->parent : window->owner;
        return reinterpret_cast<LONG_PTR>(parent == nullptr ? nullptr : parent->handle);
    }
    default:
        errno = EINVAL;
        return 0;
    }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return 0;
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // A window cannot do without a procedure, since messages are delivered by calling it.
        if (value == 0) {
            errno = EINVAL;
            return 0;
        }
        // Returned so that the new procedure can pass messages on to the old one with
        // CallWindowProcW.
        previous = reinterpret_cast<LONG_PTR>(window->procedure);
        window->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    case GWLP_ID:
        previous = window->id;
        window->id = value;
        return previous;
    case GWL_STYLE: {
        previous = static_cast<LONG_PTR>(static_cast<LONG>(window->style));
        bool wasVisible = window->visible();
        window->style = static_cast<DWORD>(value);
        // The display follows a change of WS_VISIBLE made this way, but unlike ShowWindow this
        // sends no WM_SHOWWINDOW and marks nothing for painting.
        if (wasVisible != window->visible())
            if (Display* display = system.display())
                display->visibilityChanged(*window);
        return previous;
    }
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    // GWLP_HINSTANCE and GWLP_HWNDPARENT can be read but not set, so they end up here.
    default:
        errno = EINVAL;
        return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    if (procedure == nullptr)
        return 0;
    // Calls the procedure directly without checking the handle, so messages for a window already
    // gone are left to the procedure to deal with.
    return procedure(handle, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.find(handle);
    if (window == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // Anything but 0 lets CreateWindowExW go on.
        return TRUE;
    case WM_CLOSE:
        // The window is gone after this, so nothing below may use the pointer.
        DestroyWindow(handle);
        return 0;
    case WM_SETTEXT:
        window->text = wideText(reinterpret_cast<LPCWSTR>(lParam));
        if (Display* display = system.display())
            display->textChanged(*window);
        return TRUE;
    case WM_GETTEXT: {
        LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
        if (buffer == nullptr || wParam == 0)
            return 0;
        // Leaves room for the terminator: a buffer of 8 takes 7 characters of "start.png". The
        // check for 0 above matters because wParam is unsigned and 0 - 1 would become huge.
        size_t count = std::min<size_t>(window->text.size(), wParam - 1);
        std::copy_n(window->text.data(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window->text.size());
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Nothing is drawn, but as on Windows a paint has to be begun and ended for the pending
        // update to count as done.
        if (BeginPaint(handle, &paint) != nullptr)
            EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        // Only the handle is kept, and the redraw request in lParam is not looked at.
        window->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(window->font);
    default:
        return 0;
    }
}
