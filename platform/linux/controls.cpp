// The system control classes "Button", "Static", "ComboBox" and "msctls_trackbar32": each
// keeps its state in the window object and has its own window procedure, which a program may
// replace and call on, as with the system's controls.
#include "platform/linux/controls.h"

#include "platform/linux/window_system.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

Display* displayOf() {
    return windowSystem().display();
}

// Child windows report to their parent, others to their owner. The result can be null, so callers
// test it before sending.
NativeWindow* notified(NativeWindow& window) {
    return window.isChild() ? window.parent : window.owner;
}

// The button type is a number in the low style bits, not a set of flags, so the masked value is
// compared whole: BS_CHECKBOX (2) and BS_AUTOCHECKBOX (3) share a bit but are different types.
bool isCheckBox(DWORD style) {
    DWORD type = style & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// A completed click: automatic buttons change their state first, then the parent hears of it.
void click(NativeWindow& window) {
    HWND handle = window.handle;
    switch (window.style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        // A third-state value also becomes checked here, since it differs from BST_CHECKED.
        window.check = window.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case BS_AUTO3STATE:
        // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate. A stored 3, which
        // BM_SETCHECK lets through, goes to (3 + 1) % 3 = 1.
        window.check = (window.check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        window.check = BST_CHECKED;
        break;
    // Push buttons and the non-automatic check types keep their state; the program may change it
    // with BM_SETCHECK when BN_CLICKED arrives.
    default:
        break;
    }
    if (isCheckBox(window.style))
        if (Display* display = displayOf())
            display->checkChanged(window);
    // Sent last, because the parent's handler may destroy the button; the window must not be
    // touched after this call.
    if (NativeWindow* parent = notified(window))
        sendTo(parent, WM_COMMAND, MAKEWPARAM(window.id, BN_CLICKED),
               reinterpret_cast<LPARAM>(handle));
}

// A focus change runs window procedures, and with them program code that may destroy the window. A
// caller that goes on using its NativeWindow pointer must look the handle up again.
void takeFocus(HWND handle) {
    if (GetFocus() != handle)
        SetFocus(handle);
}

} // namespace

// Mouse, Space and BM_CLICK all end in click(). The pressed flag links the two halves of a click:
// the down message sets it, the up message needs it, and losing the capture or the focus in
// between clears it, so that the release does nothing.
LRESULT CALLBACK buttonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return DefWindowProcW(handle, message, wParam, lParam);
    switch (message) {
    case BM_GETCHECK:
        return isCheckBox(window->style) ? window->check : BST_UNCHECKED;
    case BM_SETCHECK:
        // Setting the state is not a click: nobody is told.
        if (isCheckBox(window->style)) {
            // The mask keeps the stored value within 0 to 3, clear of the BST_PUSHED bit that
            // BM_GETSTATE adds.
            window->check = static_cast<int>(wParam) & 3;
            if (Display* display = displayOf())
                display->checkChanged(*window);
        }
        return 0;
    case BM_GETSTATE:
        // BST_PUSHED is 4, above the check values, so both fit in one result: a checked button
        // held down gives 1 | 4 = 5.
        return window->check | (window->pressed ? BST_PUSHED : 0);
    case BM_SETSTATE:
        window->pressed = wParam != 0;
        return 0;
    case BM_CLICK:
        // Sent as messages rather than calling click(), so a procedure that has replaced this one
        // sees both halves. The zero lParam of the release is the point (0, 0), which lies inside
        // a button of non-zero size.
        SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(handle, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Focus before capture: losing the focus makes other windows give up the capture.
        takeFocus(handle);
        // Taking the focus may have destroyed the button, so the pointer is fetched again before
        // it is written to.
        if ((window = windowSystem().find(handle)) == nullptr)
            return 0;
        window->pressed = true;
        // With the capture, a release outside the button still arrives here and ends the press.
        SetCapture(handle);
        return 0;
    case WM_LBUTTONUP: {
        // Read before the flag is cleared and before ReleaseCapture, whose WM_CAPTURECHANGED
        // clears it too; read later it would be false and no click would follow.
        bool wasPressed = window->pressed;
        window->pressed = false;
        if (GetCapture() == handle)
            ReleaseCapture();
        // Signed coordinates: under capture the pointer may be left of or above the button, which
        // gives negative values.
        int x = GET_X_LPARAM(lParam);
        int y = GET_Y_LPARAM(lParam);
        // The window is looked up again because releasing the capture can run program code.
        // Releasing outside cancels the click: on a button 80 wide, x = 79 counts and x = 80 does
        // not.
        if ((window = windowSystem().find(handle)) != nullptr && wasPressed && x >= 0 && y >= 0 &&
            x < window->width && y < window->height)
            click(*window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        window->pressed = false;
        return 0;
    case WM_KEYDOWN:
        // Space arms the button and its release clicks, so auto-repeat while the key is held makes
        // no further clicks.
        if (wParam == VK_SPACE)
            window->pressed = true;
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && window->pressed) {
            // Cleared before click(), after which the window may no longer exist.
            window->pressed = false;
            click(*window);
        }
        return 0;
    case WM_KILLFOCUS:
        window->pressed = false;
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

LRESULT CALLBACK staticProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // Text and pictures need nothing beyond the default handling: the display shows the text,
    // and owner-drawn statics are painted by whoever sub-classed them. With SS_NOTIFY the parent
    // hears of clicks and double clicks.
    NativeWindow* window = windowSystem().find(handle);
    // Without SS_NOTIFY, mouse messages fall through to the default procedure like the rest.
    if (window != nullptr && (window->style & SS_NOTIFY) &&
        (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) {
        if (NativeWindow* parent = notified(*window))
            sendTo(parent, WM_COMMAND,
                   MAKEWPARAM(window->id, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK),
                   reinterpret_cast<LPARAM>(handle));
        return 0;
    }
    return DefWindowProcW(handle, message, wParam, lParam);
}

namespace {

void notifyEdit(NativeWindow& window, WORD code) {
    if (NativeWindow* parent = notified(window))
        sendTo(parent, WM_COMMAND, MAKEWPARAM(window.id, code),
               reinterpret_cast<LPARAM>(window.handle));
}

// Replaces the selection with text; the caret follows the insertion.
void replaceSelection(NativeWindow& window, std::u16string_view text) {
    // The selection's ends may be in either order or beyond the text, so they are sorted and
    // clamped first: with 5 characters, a selection from 7 to 2 becomes 2 to 5. Replacing 1 to 3
    // of "hello" with "X" gives "hXlo" with the caret at 2.
    int length = static_cast<int>(window.text.size());
    int from = std::clamp(std::min(window.selectionStart, window.selectionEnd), 0, length);
    int to = std::clamp(std::max(window.selectionStart, window.selectionEnd), 0, length);
    window.text.replace(from, to - from, text);
    window.selectionStart = window.selectionEnd = from + static_cast<int>(text.size());
    if (Display* display = displayOf())
        display->textChanged(window);
    // Comes last, so that the parent finds the new text and caret in place and may even destroy
    // the window.
    notifyEdit(window, EN_CHANGE);
}

} // namespace

// The caret is selectionEnd; selectionStart is the other end and may lie after it. The length is
// taken on entry, so it is out of date once a branch has changed the text.
LRESULT CALLBACK editProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return DefWindowProcW(handle, message, wParam, lParam);
    int length = static_cast<int>(window->text.size());
    auto collapse = [window](int at) {
        window->selectionStart = window->selectionEnd = at;
        if (Display* display = displayOf())
            display->selectionChanged(*window);
    };
    switch (message) {
    case WM_SETTEXT: {
        LRESULT result = DefWindowProcW(handle, message, wParam, lParam);
        // Positions in the old text may lie beyond the new one, so the caret returns to the start
        // before the parent is told.
        window->selectionStart = window->selectionEnd = 0;
        notifyEdit(*window, EN_CHANGE);
        return result;
    }
    case EM_GETSEL: {
        // Reported in ascending order, even when the selection was made backwards. The return
        // value has 16 bits for each end; the optional pointers receive the full values.
        int from = std::min(window->selectionStart, window->selectionEnd);
        int to = std::max(window->selectionStart, window->selectionEnd);
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        return MAKELONG(from, to);
    }
    case EM_SETSEL: {
        // -1 as the start takes the selection away; a negative end runs to the text's end.
        int from = static_cast<int>(static_cast<INT_PTR>(wParam));
        int to = static_cast<int>(static_cast<INT_PTR>(lParam));
        // The caret stays where the selection ended.
        if (from < 0) {
            collapse(window->selectionEnd);
            return 0;
        }
        // With 10 characters, (0, -1) selects 0 to 10 and (3, 99) selects 3 to 10. The order is
        // kept, so (5, 2) leaves the caret at 2.
        window->selectionStart = std::min(from, length);
        window->selectionEnd = to < 0 ? length : std::min(to, length);
        if (Display* display = displayOf())
            display->selectionChanged(*window);
        return 0;
    }
    case EM_SETLIMITTEXT:
        return 0;
    case WM_CHAR:
        // Typing replaces the selection; Backspace takes it, or the character before the caret.
        if (wParam == 8) {
            // With nothing selected, the selection is widened by one to the left and the shared
            // replacement removes it: "abc" with the caret at 2 becomes "ac" with the caret at 1.
            // At the start of the text there is nothing to widen over.
            if (window->selectionStart == window->selectionEnd && window->selectionEnd > 0)
                --window->selectionStart;
            replaceSelection(*window, u"");
        } else if (wParam >= 32 && wParam != 127) {
            // Other control characters are ignored here; the Delete key is handled under
            // WM_KEYDOWN.
            char16_t c = static_cast<char16_t>(wParam);
            replaceSelection(*window, std::u16string_view(&c, 1));
        }
        return 0;
    case WM_KEYDOWN: {
        // Arrows move from the caret and drop the selection: with 2 to 5 selected, Left puts the
        // caret at 4.
        int caret = window->selectionEnd;
        switch (wParam) {
        case VK_LEFT:
            collapse(std::max(0, caret - 1));
            break;
        case VK_RIGHT:
            collapse(std::min(length, caret + 1));
            break;
        case VK_HOME:
            collapse(0);
            break;
        case VK_END:
            collapse(length);
            break;
        case VK_DELETE:
            // Mirrors Backspace, widening to the right unless the caret is at the end: "abc" with
            // the caret at 1 becomes "ac", caret unmoved.
            if (window->selectionStart == window->selectionEnd && caret < length)
                ++window->selectionEnd;
            replaceSelection(*window, u"");
            break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        takeFocus(handle);
        return 0;
    case WM_LBUTTONDBLCLK:
        window->selectionStart = 0;
        window->selectionEnd = length;
        if (Display* display = displayOf())
            display->selectionChanged(*window);
        return 0;
    case WM_SETFOCUS:
        notifyEdit(*window, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyEdit(*window, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

// Takes the whole new text and tells the parent but, unlike replaceSelection, not the display.
// Unchanged text returns early, so no EN_CHANGE is sent for it.
void editUserText(NativeWindow& window, std::u16string text) {
    if (text == window.text)
        return;
    window.text = std::move(text);
    int length = static_cast<int>(window.text.size());
    // Both ends are pulled back to the new length if they lie beyond it: a caret at 5 moves to 3
    // when "hello" becomes "hey".
    window.selectionStart = std::min(window.selectionStart, length);
    window.selectionEnd = std::min(window.selectionEnd, length);
    notifyEdit(window, EN_CHANGE);
}

// The selection is an index into items, or CB_ERR (-1) for none. Each message that changes the
// list also adjusts it, so that it stays on the same item.
LRESULT CALLBACK comboBoxProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return DefWindowProcW(handle, message, wParam, lParam);
    auto& items = window->items;
    int count = static_cast<int>(items.size());
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        if (lParam == 0)
            return CB_ERR;
        int index = message == CB_ADDSTRING ? count : static_cast<int>(wParam);
        // A negative index appends, as CB_ADDSTRING does; an index equal to the count is also
        // accepted and does the same.
        if (index < 0)
            index = count;
        if (index > count)
            return CB_ERR;
        items.insert(items.begin() + index, wideText(reinterpret_cast<LPCWSTR>(lParam)));
        // An item inserted at or before the selected one pushes it down: selection 2 becomes 3
        // after an insertion at 1. No selection is -1, below any valid index, and stays.
        if (window->selection >= index)
            ++window->selection;
        if (Display* display = displayOf())
            display->itemsChanged(*window);
        return index;
    }
    case CB_DELETESTRING: {
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= count)
            return CB_ERR;
        items.erase(items.begin() + index);
        // Deleting the selected item leaves none selected; deleting an earlier one moves the index
        // up the list, from 3 to 2 when item 1 goes.
        if (window->selection == index)
            window->selection = CB_ERR;
        else if (window->selection > index)
            --window->selection;
        if (Display* display = displayOf())
            display->itemsChanged(*window);
        // The count was read before the deletion, so this is the number of items left.
        return count - 1;
    }
    case CB_RESETCONTENT:
        items.clear();
        window->selection = CB_ERR;
        if (Display* display = displayOf())
            display->itemsChanged(*window);
        return CB_OKAY;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return window->selection;
    case CB_SETCURSEL: {
        // The program's own choice: no notification.
        int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        // An index outside the list, -1 included, clears the selection, and the returned CB_ERR
        // shows it.
        window->selection = index >= 0 && index < count ? index : CB_ERR;
        if (Display* display = displayOf())
            display->selectionChanged(*window);
        return window->selection;
    }
    case CB_GETLBTEXTLEN: {
        int index = static_cast<int>(wParam);
        return index >= 0 && index < count ? static_cast<LRESULT>(items[index].size()) : CB_ERR;
    }
    case CB_GETLBTEXT: {
        int index = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (index < 0 || index >= count || buffer == nullptr)
            return CB_ERR;
        // The message carries no buffer size: the caller must provide room for the length given by
        // CB_GETLBTEXTLEN plus the closing zero.
        std::copy(items[index].begin(), items[index].end(), buffer);
        buffer[items[index].size()] = 0;
        return static_cast<LRESULT>(items[index].size());
    }
    case WM_LBUTTONDOWN:
        takeFocus(handle);
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

LRESULT CALLBACK trackbarProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* window = windowSystem().find(handle);
    if (window == nullptr)
        return DefWindowProcW(handle, message, wParam, lParam);
    auto changed = [window]() {
        // std::clamp needs a lower bound no greater than the upper one, yet the range can be
        // reversed while its ends are set one by one. With minimum 50 and maximum 20 the upper
        // bound becomes 50, and so does the position.
        window->position = std::clamp(window->position, window->rangeMinimum,
                                      std::max(window->rangeMinimum, window->rangeMaximum));
        if (Display* display = displayOf())
            display->trackbarChanged(*window);
    };
    switch (message) {
    case TBM_GETPOS:
        return window->position;
    case TBM_GETRANGEMIN:
        return window->rangeMinimum;
    case TBM_GETRANGEMAX:
        return window->rangeMaximum;
    case TBM_SETPOS:
        // The program's own move: no notification.
        window->position = static_cast<int>(lParam);
        changed();
        return 0;
    case TBM_SETRANGE:
        // The casts to SHORT keep negative limits: a low word of 0xFFF6 is -10, not 65526. Limits
        // beyond 16 bits need the two separate messages below.
        window->rangeMinimum = static_cast<SHORT>(LOWORD(lParam));
        window->rangeMaximum = static_cast<SHORT>(HIWORD(lParam));
        changed();
        return 0;
    case TBM_SETRANGEMIN:
        window->rangeMinimum = static_cast<int>(lParam);
        changed();
        return 0;
    case TBM_SETRANGEMAX:
        window->rangeMaximum = static_cast<int>(lParam);
        changed();
        return 0;
    case WM_LBUTTONDOWN:
        takeFocus(handle);
        return 0;
    default:
        return DefWindowProcW(handle, message, wParam, lParam);
    }
}

// Unlike TBM_SETPOS, this tells the parent, with the scroll message that matches the trackbar's
// direction.
void trackbarUserMove(NativeWindow& window, int position) {
    HWND handle = window.handle;
    window.position = std::clamp(position, window.rangeMinimum,
                                 std::max(window.rangeMinimum, window.rangeMaximum));
    if (Display* display = displayOf())
        display->trackbarChanged(window);
    // The position has 16 bits in wParam, so 70000 would arrive as 4464; TBM_GETPOS gives the full
    // value. The new position is stored before the message, so a handler can ask for it.
    if (NativeWindow* parent = notified(window))
        sendTo(parent, (window.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
               MAKEWPARAM(TB_THUMBTRACK, window.position), reinterpret_cast<LPARAM>(handle));
}

void comboBoxUserSelect(NativeWindow& window, int index) {
    if (index < 0 || index >= static_cast<int>(window.items.size()))
        return;
    HWND handle = window.handle;
    // Set before any message goes out, so that a handler asking CB_GETCURSEL gets the new choice.
    window.selection = index;
    if (Display* display = displayOf())
        display->selectionChanged(window);
    // First the combo box's own window hears from its list, then the parent from the combo box.
    sendTo(&window, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(handle));
    // The first message may have run a replaced procedure that destroyed the combo box, so it is
    // found again by its handle before the parent is told.
    NativeWindow* self = windowSystem().find(handle);
    if (self == nullptr)
        return;
    if (NativeWindow* parent = notified(*self))
        sendTo(parent, WM_COMMAND, MAKEWPARAM(self->id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(handle));
}
