/*
 * Clears the thread's last error before each slot call, because a returned 0 may be the slot's
 * real or previous value.
 */
#include "toolkit/window_data.h"

#include "support/exception.h"

LONG_PTR windowData(HWND window, int index) {
    SetLastError(0);
    LONG_PTR value = GetWindowLongPtrW(window, index);
    if (value == 0 && GetLastError() != 0)
        throw lastErrorException();
    return value;
}

void setWindowData(HWND window, int index, LONG_PTR value) {
    SetLastError(0);
    if (SetWindowLongPtrW(window, index, value) == 0 && GetLastError() != 0)
        throw lastErrorException();
}
