#include "toolkit/edit_box.h"

#include "support/encoding.h"
#include "support/exception.h"

#include <vector>

void EditBox::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(WC_EDITW);
    setStyle(WS_CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL);
    opened = false;
}

void EditBox::open(const String& text, int x, int y, int width, int height) {
    setText(text);
    setPosition(x, y);
    setSize(width, height);
    if (hWnd() == nullptr)
        return;
    // Above the window's other children, which it covers while open.
    SetWindowPos(hWnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(hWnd(), SW_SHOW);
    opened = true;
    SetFocus(hWnd());
    SendMessageW(hWnd(), EM_SETSEL, 0, -1);
}

void EditBox::close() {
    if (!opened)
        return;
    // Closed first: losing the focus below must not count as a cancel.
    opened = false;
    if (hWnd() == nullptr)
        return;
    HWND parentHandle = GetParent(hWnd());
    if (GetFocus() == hWnd())
        SetFocus(parentHandle);
    ShowWindow(hWnd(), SW_HIDE);
}

String EditBox::currentText() const {
    if (hWnd() == nullptr)
        return text();
    int length = static_cast<int>(SendMessageW(hWnd(), WM_GETTEXTLENGTH, 0, 0));
    std::vector<WCHAR> buffer(static_cast<size_t>(length) + 1, 0);
    GetWindowTextW(hWnd(), buffer.data(), length + 1);
    return String(reinterpret_cast<const WideChar*>(buffer.data()));
}

void EditBox::cancel() {
    if (!opened)
        return;
    close();
    if (onCancel)
        onCancel();
}

LRESULT EditBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            if (opened && onEnter)
                onEnter(currentText());
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            cancel();
            return 0;
        }
        break;
    case WM_CHAR:
        // Enter and Escape were taken as keys; a single-line edit would only beep at them.
        if (wParam == 13 || wParam == 27)
            return 0;
        // Everything else is typing, Ctrl+C and Ctrl+V included: the edit's own.
        return callPrevious(message, wParam, lParam);
    case WM_KILLFOCUS:
        if (opened) {
            LRESULT result = callPrevious(message, wParam, lParam);
            cancel();
            return result;
        }
        break;
    }
    return WindowsWindow::handleMessage(message, wParam, lParam);
}
