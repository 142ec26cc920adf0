// The one window procedure of every native window the toolkit creates: it forgets the object
// when its native window goes, turns control notifications into the controls' slot 15 calls
// and hands everything else to the bound object's handleMessage. A failure anywhere inside
// ends the message loop and waits in pendingException for the top level to report it.
#include "support/exception.h"
#include "toolkit/button.h"
#include "toolkit/combo_box.h"
#include "toolkit/slider.h"
#include "toolkit/text_window.h"
#include "toolkit/window_data.h"
#include "toolkit/windows_window.h"

class WindowProcedure {
public:
    static LRESULT dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // What a message gets when nobody else handles it: the window's current procedure if that
    // is not this one (a control sub-classed by someone else), else DefWindowProcW.
    static LRESULT defaultProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The same without a way to fail, for the message whose handling just failed.
    static LRESULT safeDefaultProcessing(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept;
    // Keeps the exception being handled for the top level and asks the loop to end.
    static void keepFailure() noexcept;

private:
    static void destroyed(HWND window);
};

LRESULT CALLBACK WindowsWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    try {
        return WindowProcedure::dispatch(window, message, wParam, lParam);
    } catch (...) {
        WindowProcedure::keepFailure();
    }
    return WindowProcedure::safeDefaultProcessing(window, message, wParam, lParam);
}

WindowsWindow* WindowsWindow::boundObject(HWND window) {
    if (window == nullptr)
        return nullptr;
    // Only the toolkit's windows hold a WindowsWindow in their user data.
    SetLastError(0);
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&windowProcedure))
        return nullptr;
    SetLastError(0);
    return reinterpret_cast<WindowsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT WindowProcedure::dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCDESTROY:
        destroyed(window);
        return defaultProcessing(window, message, wParam, lParam);
    case WM_COMMAND:
        // From a menu or an accelerator (no control): the window itself decides.
        if (lParam == 0)
            break;
        switch (HIWORD(wParam)) {
        case BN_CLICKED: {
            // Sent to the parent; lParam names the button.
            HWND control = reinterpret_cast<HWND>(lParam);
            if (auto* button = dynamic_cast<Button*>(WindowsWindow::boundObject(control)))
                button->clicked();
            break;
        }
        case CBN_SELCHANGE: {
            // STN_DBLCLK has the same code: from a text that notifies, to its parent.
            HWND control = reinterpret_cast<HWND>(lParam);
            if (auto* text = dynamic_cast<TextWindow*>(WindowsWindow::boundObject(control))) {
                if (text->onDoubleClick)
                    text->onDoubleClick();
                break;
            }
            // The combo box's own window hears this from its list. The copy it passes on to
            // its parent names no combo box and is left alone.
            auto* object = reinterpret_cast<WindowsWindow*>(windowData(window, GWLP_USERDATA));
            if (auto* comboBox = dynamic_cast<ComboBox*>(object))
                comboBox->changed(comboBox->selection());
            break;
        }
        }
        return defaultProcessing(window, message, wParam, lParam);
    case WM_HSCROLL: {
        // Every scroll code, so that a drag reports each position it passes.
        HWND control = reinterpret_cast<HWND>(lParam);
        if (auto* slider = dynamic_cast<Slider*>(WindowsWindow::boundObject(control)))
            slider->thumbMoved();
        return defaultProcessing(window, message, wParam, lParam);
    }
    }
    auto* object = reinterpret_cast<WindowsWindow*>(windowData(window, GWLP_USERDATA));
    if (object != nullptr)
        return object->handleMessage(message, wParam, lParam);
    return defaultProcessing(window, message, wParam, lParam);
}

void WindowProcedure::destroyed(HWND window) {
    auto* object = reinterpret_cast<WindowsWindow*>(windowData(window, GWLP_USERDATA));
    if (object == nullptr)
        return;
    // Unbound before the tree is told, so that nothing the tree does can reach the object
    // through this window any more.
    setWindowData(window, GWLP_USERDATA, 0);
    if (object->dc != nullptr)
        ReleaseDC(window, object->dc);
    object->dc = nullptr;
    object->handle = nullptr;
    object->detach();
}

LRESULT WindowProcedure::defaultProcessing(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto current = reinterpret_cast<WNDPROC>(windowData(window, GWLP_WNDPROC));
    if (current == nullptr || current == &WindowsWindow::windowProcedure)
        return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(current, window, message, wParam, lParam);
}

LRESULT WindowProcedure::safeDefaultProcessing(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept {
    try {
        return defaultProcessing(window, message, wParam, lParam);
    } catch (...) {
        // The procedure cannot be read: the system's default is all that is left.
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void WindowProcedure::keepFailure() noexcept {
    PostQuitMessage(0);
    try {
        pendingException = currentException();
    } catch (...) {
        // Building the report itself failed (out of memory): the earlier text stands.
    }
    exceptionPending = true;
}
