// TextWindow: a static text whose size follows its text.
#pragma once

#include "toolkit/windows_window.h"

class TextWindow : public WindowsWindow {
public:
    // "Static", a plain child text.
    void setClass(WindowClass* windowClass) override;
    // Creates the native text, then fits it to the text.
    void create() override;

    // Sizes the window to its text; only once the native window exists. After setText,
    // callers call this to follow a text that changed.
    void fitToText();
};
