// What lies under the window system: a real screen (GTK 3) or the headless display of tests.
// The window system keeps every window's state itself and tells the display what changed.
#pragma once

#include "platform/linux/native_window.h"

#include <memory>
#include <string>
#include <string_view>

class Display {
public:
    virtual ~Display() = default;

    // Opens the display once, before the first window; false with the reason for the user.
    virtual bool open(std::string& failure) = 0;

    virtual void created(NativeWindow& window) = 0;
    virtual void destroyed(NativeWindow& window) = 0;
    virtual void geometryChanged(NativeWindow& window) = 0;
    virtual void visibilityChanged(NativeWindow& window) = 0;
    virtual void textChanged(NativeWindow& window) = 0;
    virtual void checkChanged(NativeWindow& window) = 0;
    virtual void itemsChanged(NativeWindow& window) = 0;
    virtual void selectionChanged(NativeWindow& window) = 0;
    virtual void trackbarChanged(NativeWindow& window) = 0;
    virtual void focusChanged(NativeWindow* window) = 0;
    // Pixels of the window changed inside the rectangle (client coordinates).
    virtual void painted(NativeWindow& window, const RECT& rectangle) = 0;

    // The height a closed drop-down list shows, whatever height its window was given.
    virtual int comboBoxHeight(NativeWindow& window) = 0;
    // Text extent in the font the window draws with (window may be null).
    virtual SIZE measureText(NativeWindow* window, std::u16string_view text) = 0;
    virtual LOGFONTW messageFont() = 0;
    virtual int messageBox(NativeWindow* owner, std::u16string_view text,
                           std::u16string_view caption, UINT type) = 0;

    // Blocks until something happens outside the queue or timeout milliseconds pass (-1: no
    // limit); input arriving meanwhile is dispatched to the window procedures at once. False
    // when nothing could ever wake it.
    virtual bool wait(int timeout) = 0;
    // Handles what is pending without blocking.
    virtual void pump() = 0;
    // Ends a wait from another thread (a message was posted).
    virtual void wake() = 0;
};

std::unique_ptr<Display> makeGtkDisplay();
std::unique_ptr<Display> makeHeadlessDisplay();
