// ToggleButton: a push button that stays pressed, used as an on/off switch. The system toggles
// the check state on each click before clicked is called.
#pragma once

#include "toolkit/button.h"

class ToggleButton : public Button {
public:
    // WS_CHILD | WS_VISIBLE | BS_PUSHLIKE | BS_AUTOCHECKBOX.
    static constexpr DWORD toggleStyle = 0x50001003;

    // What each toggle's create does: sets the caption and the toggle style, then creates the
    // native button sized to the caption.
    void createToggle(const String& caption);

    // The native check state (BM_GETCHECK is BST_CHECKED).
    bool checked();
    // Sets the check state; reports no click.
    void setChecked(bool checked);
};
