// Files dropped on a window, from the display to the program.
#pragma once

#include "platform/linux/native_window.h"

#include <string>
#include <vector>

// The user dropped files on window: WM_DROPFILES goes to it or to its nearest ancestor that
// accepts files. False when none does (the drop is refused) or the list is empty.
bool deliverDroppedFiles(NativeWindow* window, const std::vector<std::u16string>& files);
void resetDroppedFiles();
