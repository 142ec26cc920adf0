// The message queue: posting, sending, retrieving and dispatching; timers; capture and focus.
#include "platform/linux/window_system.h"

#include <cerrno>

LRESULT WINAPI SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs the window's procedure before returning and bypasses the queue. An unknown window gives
    // 0, which a caller cannot tell from a procedure that answered 0.
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return 0;
    return sendTo(window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& system = windowSystem();
    // A message for no window is a message for the thread, which dispatching drops.
    if (handle != nullptr && system.lookUp(handle) == nullptr)
        return FALSE;
    MSG posted{};
    posted.hwnd = handle;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = GetTickCount();
    system.post(posted);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    windowSystem().postQuit(exitCode);
}

namespace {

// What GetMessageW and PeekMessageW return for input the display dispatched itself: a message
// for no window, so that the caller's loop counts it and dispatching does nothing more.
void inputMessage(LPMSG message) {
    *message = MSG{};
    // The cleared MSG has a null window, and that is what makes DispatchMessageW return without
    // calling a procedure.
    message->message = WM_NULL;
    message->time = GetTickCount();
}

} // namespace

// Returns 1 for a message, 0 for WM_QUIT and -1 on failure, so a loop should continue only while
// the result is above 0. The queue is tried first; only when it has nothing suitable does the
// display wait for input or the next timer.
BOOL WINAPI GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
    if (message == nullptr) {
        errno = EINVAL;
        return -1;
    }
    WindowSystem& system = windowSystem();
    for (;;) {
        if (system.retrieve(*message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? 0 : 1;
        Display* display = system.display();
        if (display == nullptr)
            return -1;
        // Cleared before waiting, so that finding it set afterwards means this wait dispatched
        // input.
        system.inputDispatched = false;
        if (!display->wait(system.timeUntilNextTimer())) {
            // Nothing is queued, no timer runs and no input can come: waiting would never end.
            errno = EDEADLK;
            return -1;
        }
        // Returns to the caller after dispatched input, so that its loop can look at whatever the
        // handlers changed. After any other wake-up the queue is tried again, since a timer may be
        // due or a message posted.
        if (system.inputDispatched) {
            system.inputDispatched = false;
            inputMessage(message);
            return 1;
        }
    }
}

BOOL WINAPI PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax,
                         UINT removeFlags) {
    if (message == nullptr) {
        errno = EINVAL;
        return FALSE;
    }
    WindowSystem& system = windowSystem();
    // Of the flags only PM_REMOVE is looked at; without it the message stays queued.
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (system.retrieve(*message, window, filterMin, filterMax, remove))
        return TRUE;
    if (Display* display = system.display()) {
        system.inputDispatched = false;
        // Reached only when the queue had nothing to offer, so queued messages go ahead of new
        // input.
        display->pump();
        if (system.inputDispatched) {
            system.inputDispatched = false;
            // This message is made on the spot and was never queued, so neither the filters nor
            // PM_REMOVE apply to it.
            inputMessage(message);
            return TRUE;
        }
    }
    // Pumping the display may have queued messages without dispatching input, hence the second
    // look.
    return system.retrieve(*message, window, filterMin, filterMax, remove);
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    if (message == nullptr)
        return FALSE;
    // The result says whether this was a key message, not whether a character came of it: key
    // releases and untranslated keys also give TRUE.
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN &&
        message->message != WM_KEYUP && message->message != WM_SYSKEYUP)
        return FALSE;
    if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN) {
        // Keys that came through the queue carry no keyboard layout: only the keys whose
        // character every layout agrees on are translated.
        WPARAM key = message->wParam;
        WPARAM character = 0;
        // Letter key codes equal the capital letters, so 'Q' (0x51) becomes 'q' (0x71). Shift is
        // not consulted, so letters come out in lower case. The other keys accepted here have
        // codes equal to their characters, such as VK_RETURN and 13.
        if (key >= 'A' && key <= 'Z')
            character = key - 'A' + 'a';
        else if ((key >= '0' && key <= '9') || key == VK_SPACE || key == VK_ESCAPE ||
                 key == VK_RETURN || key == VK_BACK || key == VK_TAB)
            character = key;
        // Posted, not sent, so the character is handled after the key message being translated.
        // Zero means there is nothing to post.
        if (character != 0)
            PostMessageW(message->hwnd, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                         character, message->lParam);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* message) {
    if (message == nullptr)
        return 0;
    // A timer with its own procedure keeps that pointer in lParam. This has to precede the check
    // for a null window, because such a timer may belong to no window.
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam,
                                                     GetTickCount());
        return 0;
    }
    if (message->hwnd == nullptr)
        return 0;
    // The window may have been destroyed between retrieving the message and dispatching it.
    NativeWindow* window = windowSystem().lookUp(message->hwnd);
    if (window == nullptr)
        return 0;
    return sendTo(window, message->message, message->wParam, message->lParam);
}

UINT_PTR WINAPI SetTimer(HWND handle, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    WindowSystem& system = windowSystem();
    // A null handle is allowed and makes a timer without a window; only an unknown window is
    // refused.
    if (handle != nullptr && system.lookUp(handle) == nullptr)
        return 0;
    UINT_PTR result = system.setTimer(handle, id, elapse, procedure);
    if (Display* display = system.display())
        display->wake(); // a blocked wait must learn of the earlier deadline
    return result;
}

BOOL WINAPI KillTimer(HWND handle, UINT_PTR id) {
    if (!windowSystem().killTimer(handle, id)) {
        errno = EINVAL;
        return FALSE;
    }
    return TRUE;
}

HWND WINAPI SetCapture(HWND handle) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = system.lookUp(handle);
    if (window == nullptr)
        return nullptr;
    NativeWindow* previous = system.capture;
    // Changed before the message goes out, so a WM_CAPTURECHANGED handler that calls GetCapture
    // sees the new holder. Capturing again for the same window sends nothing.
    system.capture = window;
    if (previous != nullptr && previous != window)
        sendTo(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
    return previous == nullptr ? nullptr : previous->handle;
}

BOOL WINAPI ReleaseCapture() {
    WindowSystem& system = windowSystem();
    NativeWindow* previous = system.capture;
    // Cleared first, so the old holder's handler already finds no capture. Releasing when nothing
    // is captured still succeeds.
    system.capture = nullptr;
    if (previous != nullptr)
        sendTo(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() {
    NativeWindow* capture = windowSystem().capture;
    return capture == nullptr ? nullptr : capture->handle;
}

HWND WINAPI SetFocus(HWND handle) {
    WindowSystem& system = windowSystem();
    NativeWindow* window = nullptr;
    // Null is a valid argument and takes the focus from all windows; an unknown handle changes
    // nothing.
    if (handle != nullptr && (window = system.lookUp(handle)) == nullptr)
        return nullptr;
    NativeWindow* previous = system.focus;
    // Saved as a handle now, because the WM_KILLFOCUS handler may destroy the previous window and
    // leave the pointer dangling.
    HWND previousHandle = previous == nullptr ? nullptr : previous->handle;
    if (window == previous)
        return previousHandle;
    system.focus = window;
    if (previous != nullptr)
        sendTo(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // The handler that just ran may have destroyed the new window or moved the focus elsewhere. In
    // either case WM_SETFOCUS would be wrong.
    if (window != nullptr && system.find(handle) == window && system.focus == window)
        sendTo(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previousHandle), 0);
    // Passes on the current focus, not the window asked for, since handlers may have changed it
    // meanwhile.
    if (Display* display = system.display())
        display->focusChanged(system.focus);
    return previousHandle;
}

HWND WINAPI GetFocus() {
    NativeWindow* focus = windowSystem().focus;
    return focus == nullptr ? nullptr : focus->handle;
}
