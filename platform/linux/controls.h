// The system control classes: their window procedures and what a user's action on them does.
#pragma once

#include "platform/linux/native_window.h"

LRESULT CALLBACK buttonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK staticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK comboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK trackbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The user moved the thumb to position (clamped to the range): the parent gets WM_HSCROLL
// (WM_VSCROLL for a vertical trackbar) with TB_THUMBTRACK.
void trackbarUserMove(NativeWindow& window, int position);
// The user picked item index from the list: the combo box's own window gets WM_COMMAND with
// CBN_SELCHANGE from its list, then the parent gets WM_COMMAND with CBN_SELCHANGE.
void comboBoxUserSelect(NativeWindow& window, int index);
