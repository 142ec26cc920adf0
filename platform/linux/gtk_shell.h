// The GTK display's menu bars, file dialogs, clipboard and file drops.
#pragma once

#include "platform/linux/display.h"

#include <gtk/gtk.h>

// Builds or rebuilds the top level's menu bar from its menu records (none: the bar goes). The
// first bar is built at once, later changes when GTK is idle, so that a menu item's own
// activation never sees its bar destroyed.
void showMenuBar(NativeWindow& window);
// The height the menu bar takes above the client area (0 without one).
int menuBarHeight(NativeWindow& window);
// Makes the top level a drop target for files, or no longer one.
void applyAcceptFiles(NativeWindow& window);
bool runFileDialog(const FileDialogRequest& request, std::u16string& chosen);
void setGtkClipboardText(std::u16string_view text);
bool gtkClipboardText(std::u16string& text);
// Called before a top level's widgets go.
void forgetMenuBar(NativeWindow& window);
