/*
 * Sets up a native push button and fits it around its caption: text of 60 by 16 gives 80 by 36.
 */
#include "toolkit/button.h"

void Button::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(WC_BUTTONW);
    setStyle(WS_CHILD | WS_VISIBLE);
}

void Button::createAndFit() {
    WindowsWindow::create();
    SIZE extent = textExtent(text());
    setSize(extent.cx + 20, extent.cy + 20);
}
