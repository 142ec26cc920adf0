// The GTK 3 display: what tests under a real X server may look at.
#pragma once

#include "platform/win32.h"

#include <gtk/gtk.h>

// The widget that shows the window (a GtkWindow for a top level), or null.
GtkWidget* gtkWidgetOf(HWND window);
// The widget a window's children are placed in and its pixels are painted on, or null.
GtkWidget* gtkClientOf(HWND window);
// The top level's menu bar, or null.
GtkWidget* gtkMenuBarOf(HWND window);
