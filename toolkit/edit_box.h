// EditBox: a single-line system edit control for typing one value in place. Hidden until
// open; Enter hands the text to onEnter, Escape or moving the focus elsewhere to onCancel.
// The box keeps the keys it is given: Escape, Enter and the Ctrl+letter characters (copy,
// paste) do not reach the program's own shortcuts while it is open.
#pragma once

#include "support/string.h"
#include "toolkit/windows_window.h"

#include <functional>

class EditBox : public WindowsWindow {
public:
    // "Edit", a hidden child with a border that scrolls its text sideways.
    void setClass(WindowClass* windowClass) override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Shows the box at (x, y) in its parent, width x height, holding text all selected, and
    // gives it the focus.
    void open(const String& text, int x, int y, int width, int height);
    // Hides the box and gives the focus back to the parent; reports nothing.
    void close();
    bool isOpen() const { return opened; }
    // What the box holds now (the user's typing included).
    String currentText() const;

    // Enter: the text typed. The owner closes the box if it takes the text, or leaves it open
    // (with a note of what is wrong) if it does not.
    std::function<void(const String& text)> onEnter;
    // Escape, or the focus went elsewhere: the box has closed itself.
    std::function<void()> onCancel;

private:
    void cancel();

    bool opened = false;
};
