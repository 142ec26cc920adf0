// Routing of the user's mouse input, shared by the displays.
#pragma once

#include "platform/linux/native_window.h"

// Sends a mouse message as Windows routes it: to the capture window if there is one, else to
// the window under the pointer or, through statics without SS_NOTIFY, to their parents.
// (x, y) are in the client coordinates of under. A double click (WM_xBUTTONDBLCLK) becomes a
// plain press for a receiver whose class lacks CS_DBLCLKS, as on Windows, or is dropped where
// the display has sent the second press already (GTK reports both).
enum class DoubleClick { insteadOfSecondPress, afterSecondPress };
void routeMouse(NativeWindow* under, UINT message, int x, int y, WPARAM flags,
                DoubleClick doubleClick = DoubleClick::insteadOfSecondPress);
