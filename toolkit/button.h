// Button: a system "Button" control. The window procedure calls clicked for every BN_CLICKED
// notification the button sends its parent.
#pragma once

#include "toolkit/windows_window.h"

class Button : public WindowsWindow {
public:
    // "Button", a plain child push button.
    void setClass(WindowClass* windowClass) override;
    // The user clicked the button (slot 15).
    virtual void clicked() {}

    // Creates the native button, then sizes it to its caption plus 20 pixels each way.
    void createAndFit();
};
