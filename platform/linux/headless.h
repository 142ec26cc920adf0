// The headless display, for tests: nothing is shown, and the test plays the user.
//
// Text extents follow a fixed rule: 8 pixels wide per UTF-16 code unit and 16 pixels high
// (an empty text is 0 x 16). A closed drop-down list is 24 pixels high. The message font is
// "Headless" with a height of -16. Message boxes are recorded and answered with IDOK.
// GetMessageW sleeps until the next timer is due; with nothing queued and no timer it fails
// (-1, last error EDEADLK) instead of waiting for ever.
#pragma once

#include "platform/win32.h"

#include <string>
#include <vector>

// Selects the headless display and starts from a clean state: every window, class, font,
// timer and queued message of an earlier test is dropped without messages.
void platformUseHeadlessDisplay();
// Makes opening the display fail as a real one would: creating a window then fails with
// ERROR_CANNOT_OPEN_DISPLAY and platformErrorText gives "Cannot open display" and the name.
void headlessRefuseDisplay(const char* name);

// Mouse input as the user gives it: window is the window under the pointer and (x, y) the
// pointer in its client coordinates. As on Windows, the message goes to the window holding the
// capture, if any, else to the window under the pointer, passing through statics that do not
// have SS_NOTIFY to their parents; the coordinates are made relative to the receiver.
void headlessMouse(HWND window, UINT message, int x, int y, WPARAM flags);
// A left click in the middle of the window: WM_LBUTTONDOWN, then WM_LBUTTONUP.
void headlessClick(HWND window);
// A left double click in the middle of the window: WM_LBUTTONDOWN, WM_LBUTTONUP,
// WM_LBUTTONDBLCLK (a second WM_LBUTTONDOWN for a class without CS_DBLCLKS), WM_LBUTTONUP.
void headlessDoubleClick(HWND window);
// The user types text, one WM_CHAR per UTF-16 code unit, in window or in the focus when null.
void headlessType(HWND window, const std::u16string& text);
// The user drags a trackbar's thumb to position: its parent gets one WM_HSCROLL.
void headlessMoveSlider(HWND trackbar, int position);
// The user picks item index of a combo box's list (CBN_SELCHANGE, see controls.h).
void headlessSelect(HWND comboBox, int index);
// A key pressed and released (WM_KEYDOWN, WM_KEYUP) in window, or in the focus when null.
void headlessKey(HWND window, int virtualKey);
// A character typed (WM_CHAR) in window, or in the focus when null.
void headlessChar(HWND window, WCHAR character);
// The user closes a top-level window (WM_CLOSE).
void headlessClose(HWND window);
// The user resizes a window: WM_SIZE with the new client size, then WM_EXITSIZEMOVE.
void headlessResize(HWND window, int width, int height);

// The pixel painted at (x, y) of the window's client area (0x00RRGGBB; 0 where nothing was
// painted, 0xFFFFFFFF outside the window).
DWORD headlessPaintedPixel(HWND window, int x, int y);

struct HeadlessMessageBox {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
std::vector<HeadlessMessageBox> headlessMessageBoxes();

// The user chooses the command id from the window's menu bar: WM_COMMAND goes to the window.
// False when the bar has no such item or it is greyed.
bool headlessChooseMenuItem(HWND window, UINT id);

// The next file dialog is answered with this path; an empty path cancels it. A dialog with
// no answer waiting is cancelled.
void headlessAnswerFileDialog(const std::u16string& path);
struct HeadlessFileDialog {
    HWND owner;
    bool save;
    std::u16string title;
    std::u16string initialName;
};
// Every file dialog shown since the display was selected, in order.
std::vector<HeadlessFileDialog> headlessFileDialogs();

// The text last placed on the clipboard.
std::u16string headlessClipboardText();

// The user drops the files on the window: WM_DROPFILES goes to it or the nearest ancestor
// that accepts files. False when none does.
bool headlessDropFiles(HWND window, const std::vector<std::u16string>& files);
