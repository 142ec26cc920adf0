// The system control classes: their window procedures and what a user's action on them does.
#pragma once

#include "platform/linux/native_window.h"

LRESULT CALLBACK buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK comboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK trackbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A single-line edit: the text is the window's, typed characters (WM_CHAR) replace the selection
// and the arrow, Home, End and Delete keys move the caret and delete; the parent hears EN_CHANGE,
// EN_SETFOCUS and EN_KILLFOCUS. A display whose widget does the typing itself (GTK) sends no
// typing to it and reports the widget's text with editUserText.
LRESULT CALLBACK editProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The user moved the thumb to position (clamped to the range): the parent gets WM_HSCROLL
// (WM_VSCROLL for a vertical trackbar) with TB_THUMBTRACK.
void trackbarUserMove(NativeWindow& window, int position);
// The user picked item index from the list: the combo box's own window gets WM_COMMAND with
// CBN_SELCHANGE from its list, then the parent gets WM_COMMAND with CBN_SELCHANGE.
void comboBoxUserSelect(NativeWindow& window, int index);
// The user changed an edit's text in the display's own widget: the window takes it and the
// parent gets EN_CHANGE.
void editUserText(NativeWindow& window, std::u16string text);
