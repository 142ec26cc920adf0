/*
 * Makes a static control and sizes it to the measured extent of its text.
 */
#include "toolkit/text_window.h"

void TextWindow::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(WC_STATICW);
    setStyle(WS_CHILD | WS_VISIBLE | (onDoubleClick ? SS_NOTIFY : 0));
}

void TextWindow::create() {
    WindowsWindow::create();
    fitToText();
}

void TextWindow::fitToText() {
    // Measuring needs the device context, which exists only after WindowsWindow::create.
    if (hWnd() == nullptr)
        return;
    SIZE extent = textExtent(text());
    setSize(extent.cx, extent.cy);
}
