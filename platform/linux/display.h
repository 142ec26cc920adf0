// What lies under the window system: a real screen (GTK 3) or the headless display of tests.
// The window system keeps every window's state itself and tells the display what changed.
#pragma once

#include "platform/linux/native_window.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a file dialog asks: the filters are (name, patterns) pairs, patterns separated by ';'.
struct FileDialogRequest {
    NativeWindow* owner = nullptr;
    bool save = false;
    bool overwritePrompt = false;
    std::u16string title;
    std::u16string initialFolder;
    std::u16string initialName;
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    int filterIndex = 0; // 0-based
};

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

    // The top level's menu bar was set, taken away or one of its items changed.
    virtual void menuChanged(NativeWindow& window) = 0;
    // The top level now accepts dropped files, or no longer does (WS_EX_ACCEPTFILES).
    virtual void acceptFilesChanged(NativeWindow& window) = 0;
    // A modal file dialog; true with the chosen path, false when the user cancelled.
    virtual bool fileDialog(const FileDialogRequest& request, std::u16string& chosen) = 0;
    // The clipboard's text: what the program copied replaces it; reading gives another
    // program's copy too. False when it holds no text.
    virtual void setClipboardText(std::u16string_view text) = 0;
    virtual bool clipboardText(std::u16string& text) = 0;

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
