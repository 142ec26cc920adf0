/*
 * Keeps the check state in the native button alone, so createToggle must run before checked or
 * setChecked means anything.
 */
#include "toolkit/toggle_button.h"

void ToggleButton::createToggle(const String& caption) {
    setText(caption);
    setStyle(toggleStyle);
    createAndFit();
}

bool ToggleButton::checked() {
    return SendMessageW(hWnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ToggleButton::setChecked(bool checked) {
    SendMessageW(hWnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
