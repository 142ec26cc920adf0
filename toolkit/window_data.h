// Checked access to a native window's data slots (window procedure, bound object). A slot
// that holds 0 is not a failure; a call fails only when it returns 0 with an error set.
#pragma once

#include "platform/win32.h"

// Throws lastErrorException (no context) on failure.
LONG_PTR windowData(HWND window, int index);
void setWindowData(HWND window, int index, LONG_PTR value);
