/*
 * Fills a native drop-down list while tracking its widest text, so createEmpty comes first, then
 * the add calls, then fit.
 */
#include "toolkit/combo_box.h"

#include "support/encoding.h"

#include <algorithm>

ComboBox::ComboBox() : widestItem(0) {}

void ComboBox::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(WC_COMBOBOXW);
    setStyle(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST);
}

void ComboBox::createEmpty() {
    WindowsWindow::create();
    widestItem = 0;
}

void ComboBox::add(const String& item) {
    WideString wide(item);
    SendMessageW(hWnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.data()));
    widestItem = std::max(widestItem, static_cast<int>(textExtent(item).cx));
}

void ComboBox::select(int index) {
    SendMessageW(hWnd(), CB_SETCURSEL, index, 0);
}

// Items added later do not widen the box until this runs again; a widest text of 90 gives 110, no
// items 20.
void ComboBox::fit() {
    setSize(widestItem + 20, listHeight);
}

// Gives -1 (CB_ERR) while no item is selected.
int ComboBox::selection() {
    return static_cast<int>(SendMessageW(hWnd(), CB_GETCURSEL, 0, 0));
}
