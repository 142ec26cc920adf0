// The widgets the GTK display made for one window, shared by its widget code and its signal
// handlers.
#pragma once

#include "platform/linux/native_window.h"

#include <gtk/gtk.h>

// A window's widgets; the signal handlers are given the window's handle instead, so that a
// signal arriving after the window went finds nothing.
struct WindowWidgets {
    GtkWidget* widget = nullptr; // what shows the window
    GtkWidget* client = nullptr; // where children go and pixels are painted, if anywhere
    bool blocked = false;        // the program is changing the widget: report nothing
    guint exitSizeMove = 0;      // pending end of a resize by the user
    // Top levels: the box holding the menu bar above the client, the bar and its pending
    // rebuild.
    GtkWidget* box = nullptr;
    GtkWidget* menuBar = nullptr;
    guint menuRebuild = 0;
};

inline WindowWidgets* widgetsOf(NativeWindow* window) {
    return window == nullptr ? nullptr : static_cast<WindowWidgets*>(window->native);
}
