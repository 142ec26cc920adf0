// GTK's signals turned into the messages a Windows window or control would get. Each handler
// is given the window's handle and looks the window up, so a late signal finds nothing.
#pragma once

#include "platform/win32.h"

#include <gtk/gtk.h>

// A top level: closing, mouse and keys over the whole window, resizes by the user and the
// pixels of its client area.
void connectTopLevelSignals(GtkWidget* window, GtkWidget* client, HWND handle);
// A push button, check box or toggle button: the window procedure does the clicking.
void connectButtonSignals(GtkWidget* button, HWND handle);
// A widget painted from the window's pixels.
void connectDrawSignal(GtkWidget* widget, HWND handle);
void connectComboBoxSignals(GtkWidget* comboBox, HWND handle);
void connectTrackbarSignals(GtkWidget* scale, HWND handle);
// A GtkEntry: its text goes to the window as the user types.
void connectEditSignals(GtkWidget* entry, HWND handle);
