// TextWindow: a static text whose size follows its text.
#pragma once

#include "toolkit/windows_window.h"

#include <functional>

class TextWindow : public WindowsWindow {
public:
    // "Static", a plain child text; with onDoubleClick set by then, one that notifies its
    // parent of clicks (SS_NOTIFY), and so takes the mouse instead of passing it on.
    void setClass(WindowClass* windowClass) override;
    // Creates the native text, then fits it to the text.
    void create() override;

    // Sizes the window to its text; only once the native window exists. After setText,
    // callers call this to follow a text that changed.
    void fitToText();

    // The user double-clicked the text (STN_DBLCLK, called by the window procedure).
    std::function<void()> onDoubleClick;
};
