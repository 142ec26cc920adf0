// Routing of the user's mouse input, shared by the displays.
#pragma once

#include "platform/linux/native_window.h"

// Sends a mouse message as Windows routes it: to the capture window if there is one, else to
// the window under the pointer or, through statics without SS_NOTIFY, to their parents.
// (x, y) are in the client coordinates of under.
void routeMouse(NativeWindow* under, UINT message, int x, int y, WPARAM flags);
