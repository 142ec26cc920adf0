// GTK's signals become the messages a Windows window or control would send: mouse and keys,
// clicks, selections, slider moves, closing and resizing by the user.
#include "platform/linux/gtk_signals.h"

#include "platform/linux/controls.h"
#include "platform/linux/input.h"
#include "platform/linux/window_system.h"
#include "platform/linux/window_widgets.h"

#include <cmath>

namespace {

// Handlers connected to a widget carry the HWND as their data and look the window up anew on each
// call, so a signal or timer that outlives its window does nothing. Pointer, key and control
// events are translated into message, flags and client coordinates, then go out through sendTo,
// routeMouse or the control helpers. A program may destroy its window while answering a message,
// so code that goes on after a send must look the handle up again. The blocked flag in the widget
// record keeps changes made to GTK widgets by code from being taken for the user's.
NativeWindow* windowOf(gpointer handle) {
    return windowSystem().find(static_cast<HWND>(handle));
}

// Called after input has been handed to a window, so handlers that bail out early leave the shared
// flag as it was.
void dispatched() {
    windowSystem().inputDispatched = true;
}

// GDK numbers the middle button 2 and the right one 3, hence the crossed masks below. The state in
// a GDK event is the one just before it, so a press does not yet include its own button;
// buttonMessage corrects that.
WPARAM mouseFlags(guint state) {
    WPARAM flags = 0;
    if (state & GDK_BUTTON1_MASK)
        flags |= MK_LBUTTON;
    if (state & GDK_BUTTON3_MASK)
        flags |= MK_RBUTTON;
    if (state & GDK_BUTTON2_MASK)
        flags |= MK_MBUTTON;
    if (state & GDK_SHIFT_MASK)
        flags |= MK_SHIFT;
    if (state & GDK_CONTROL_MASK)
        flags |= MK_CONTROL;
    return flags;
}

// The message and the key flags after a press or release of a button.
bool buttonMessage(const GdkEventButton* event, UINT& message, WPARAM& flags) {
    static const struct {
        UINT down, up;
        WPARAM flag;
    } buttons[] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                   {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
                   {WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
    if (event->button < 1 || event->button > 3)
        return false;
    // GDK reports a double click as a second plain press followed by GDK_2BUTTON_PRESS: the
    // latter becomes the double click, which routeMouse drops for windows whose class does not
    // take double clicks.
    bool twice = event->type == GDK_2BUTTON_PRESS;
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE && !twice)
        return false; // triple clicks also arrive as plain presses
    const auto& b = buttons[event->button - 1];
    flags = mouseFlags(event->state);
    bool down = event->type != GDK_BUTTON_RELEASE;
    message = twice ? b.down + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN) : down ? b.down : b.up;
    flags = down ? flags | b.flag : flags & ~b.flag;
    return true;
}

// Gives 0 for a key without a mapping; onKey then sends no key message but may still send a
// character.
int virtualKey(guint keyval) {
    guint upper = gdk_keyval_to_upper(keyval);
    // Letter and digit key codes equal their upper-case ASCII values in both systems, so 'a'
    // (0x61) becomes 0x41 whether or not Shift is held.
    if ((upper >= GDK_KEY_A && upper <= GDK_KEY_Z) || (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9))
        return static_cast<int>(upper);
    // Both ranges run without gaps, so F5 becomes VK_F1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return VK_F1 + static_cast<int>(keyval - GDK_KEY_F1);
    switch (keyval) {
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return VK_RETURN;
    case GDK_KEY_BackSpace:
        return VK_BACK;
    case GDK_KEY_Tab:
    // X11 keyboards commonly report Shift+Tab as this keyval; without the case, tabbing backwards
    // would be lost.
    case GDK_KEY_ISO_Left_Tab:
        return VK_TAB;
    case GDK_KEY_space:
        return VK_SPACE;
    case GDK_KEY_Left:
        return VK_LEFT;
    case GDK_KEY_Right:
        return VK_RIGHT;
    case GDK_KEY_Up:
        return VK_UP;
    case GDK_KEY_Down:
        return VK_DOWN;
    case GDK_KEY_Home:
        return VK_HOME;
    case GDK_KEY_End:
        return VK_END;
    case GDK_KEY_Page_Up:
        return VK_PRIOR;
    case GDK_KEY_Page_Down:
        return VK_NEXT;
    case GDK_KEY_Insert:
        return VK_INSERT;
    case GDK_KEY_Delete:
        return VK_DELETE;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return VK_MENU;
    case GDK_KEY_Pause:
        return VK_PAUSE;
    case GDK_KEY_Caps_Lock:
        return VK_CAPITAL;
    default:
        return 0;
    }
}

gboolean onDraw(GtkWidget*, cairo_t* cairo, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    // With no pixels yet there is nothing to copy, and the widget keeps GTK's own drawing.
    if (window == nullptr || window->pixels.empty())
        return FALSE;
    // The surface wraps the window's pixel buffer without copying it, so the buffer must not be
    // resized until the fill is done. Each pixel is 32 bits with the top byte ignored, which makes
    // a row width * 4 bytes: 400 for a width of 100.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(window->pixels.data()), CAIRO_FORMAT_RGB24,
        window->pixelsWidth, window->pixelsHeight, window->pixelsWidth * 4);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_rectangle(cairo, 0, 0, window->pixelsWidth, window->pixelsHeight);
    cairo_fill(cairo);
    cairo_surface_destroy(surface);
    return FALSE; // children are drawn after
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer handle) {
    if (NativeWindow* window = windowOf(handle)) {
        sendTo(window, WM_CLOSE, 0, 0);
        dispatched();
    }
    // Returning TRUE stops GTK's default handler, which would destroy the widget behind the
    // program's back.
    return TRUE; // the window procedure decides; by default it destroys the window
}

// The deepest window under a point of a top level's client area, skipping hidden ones.
NativeWindow* windowAt(NativeWindow* window, int& x, int& y) {
    // Walks from the last child to the first, so where siblings overlap the later one wins.
    for (auto i = window->children.rbegin(); i != window->children.rend(); ++i) {
        NativeWindow* child = *i;
        // Left and top edges belong to the child, right and bottom ones do not: a child at x 30
        // with width 20 takes 30 to 49.
        if (child->visible() && x >= child->x && y >= child->y && x < child->x + child->width &&
            y < child->y + child->height) {
            // x and y are changed in place, so the caller ends up with coordinates relative to the
            // window returned. A point (50, 40) over a child at (30, 30) becomes (20, 10) before
            // its own children are searched.
            x -= child->x;
            y -= child->y;
            return windowAt(child, x, y);
        }
    }
    return window;
}

// Mouse input that no control took: it belongs to the window under the pointer.
void topLevelMouse(NativeWindow* top, double rootX, double rootY, UINT message, WPARAM flags) {
    WindowWidgets* widgets = widgetsOf(top);
    GdkWindow* gdk = gtk_widget_get_window(widgets->client);
    if (gdk == nullptr)
        return;
    int originX = 0, originY = 0;
    gdk_window_get_origin(gdk, &originX, &originY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widgets->client, &allocation);
    int x = static_cast<int>(std::floor(rootX)) - originX - allocation.x;
    int y = static_cast<int>(std::floor(rootY)) - originY - allocation.y;
    NativeWindow* under = windowAt(top, x, y);
    routeMouse(under, message, x, y, flags, DoubleClick::afterSecondPress);
    dispatched();
}

// Serves press and release alike; buttonMessage tells them apart by the event type. What it
// rejects is left to GTK.
gboolean onTopLevelButton(GtkWidget*, GdkEventButton* event, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    UINT message;
    WPARAM flags;
    if (window == nullptr || !buttonMessage(event, message, flags))
        return FALSE;
    topLevelMouse(window, event->x_root, event->y_root, message, flags);
    return TRUE;
}

// Motion keeps the button flags as GDK reports them, since no button changes with it.
gboolean onTopLevelMotion(GtkWidget*, GdkEventMotion* event, gpointer handle) {
    if (NativeWindow* window = windowOf(handle))
        topLevelMouse(window, event->x_root, event->y_root, WM_MOUSEMOVE, mouseFlags(event->state));
    return TRUE;
}

// Buttons take the mouse through their window procedure, which decides about the click.
gboolean onButtonMouse(GtkWidget*, GdkEventButton* event, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    UINT message;
    WPARAM flags;
    if (window == nullptr || !buttonMessage(event, message, flags))
        return event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE;
    routeMouse(window, message, static_cast<int>(std::floor(event->x)),
               static_cast<int>(std::floor(event->y)), flags, DoubleClick::afterSecondPress);
    dispatched();
    return TRUE;
}

// GTK's own activation (the keyboard) is undone: the window procedure does the clicking.
void onButtonClicked(GtkButton* button, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    WindowWidgets* widgets = widgetsOf(window);
    // This check must also cover a window that is gone, as window is not tested by itself. Plain
    // push buttons have no state to restore and leave here too.
    if (widgets == nullptr || widgets->blocked || !GTK_IS_TOGGLE_BUTTON(button))
        return;
    // Setting the state emits "clicked" again, which would re-enter this handler; blocked makes
    // the inner call return at once.
    widgets->blocked = true;
    // GTK has already flipped the toggle, so it is put back to the state the window record holds;
    // any check value other than BST_CHECKED shows as not active.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), window->check == BST_CHECKED);
    widgets->blocked = false;
}

void onComboChanged(GtkComboBox* combo, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    WindowWidgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked)
        return;
    int index = gtk_combo_box_get_active(combo);
    // GTK gives -1 when no row is active, and picking the row already selected is not reported as
    // a change.
    if (index >= 0 && index != window->selection) {
        comboBoxUserSelect(*window, index);
        dispatched();
    }
}

void onScaleMoved(GtkRange* range, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    WindowWidgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked)
        return;
    // The range holds a double while the trackbar counts in whole steps: 41.6 becomes 42, and
    // further movement that still rounds to 42 sends nothing.
    int position = static_cast<int>(std::lround(gtk_range_get_value(range)));
    if (position != window->position) {
        trackbarUserMove(*window, position);
        dispatched();
    }
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    // Skipping the window that already has the focus avoids a needless second round of SetFocus.
    // FALSE at the end lets GTK do its own focus handling as well.
    if (window != nullptr && windowSystem().focus != window) {
        SetFocus(window->handle);
        dispatched();
    }
    return FALSE;
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer handle) {
    NativeWindow* top = windowOf(handle);
    if (top == nullptr)
        return FALSE;
    WindowSystem& system = windowSystem();
    NativeWindow* target =
        system.focus != nullptr && topLevelOf(system.focus) == top ? system.focus : top;
    HWND targetHandle = target->handle;
    // Controls that GTK moves with keys (lists, sliders) keep their keys too.
    bool gtkTakesKeys =
        target->kind == ControlKind::comboBox || target->kind == ControlKind::trackbar;
    bool down = event->type == GDK_KEY_PRESS;
    bool alt = (event->state & GDK_MOD1_MASK) != 0;
    int key = virtualKey(event->keyval);
    if (target->kind == ControlKind::edit) {
        // The entry does the typing and moves its caret itself; the window procedure hears
        // only the keys an edit leaves to its owner (Enter, Escape, Tab, the function keys).
        bool owners = key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB ||
                      (key >= VK_F1 && key <= VK_F12);
        if (owners) {
            sendTo(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(key),
                   down ? 1 : static_cast<LPARAM>(0xC0000001u));
            dispatched();
            // What the owner did with the key is all it does.
            return TRUE;
        }
        return FALSE;
    }
    if (key != 0) {
        UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        LPARAM lParam = 1 | ((event->hardware_keycode & 0xFF) << 16);
        if (!down)
            lParam |= static_cast<LPARAM>(0xC0000000u);
        sendTo(target, message, static_cast<WPARAM>(key), lParam);
        dispatched();
    }
    if (down && !alt && (target = system.find(targetHandle)) != nullptr) {
        gunichar character = gdk_keyval_to_unicode(event->keyval);
        if ((event->state & GDK_CONTROL_MASK) && character >= 'a' && character <= 'z')
            character = character - 'a' + 1;
        else if ((event->state & GDK_CONTROL_MASK) && character >= 'A' && character <= 'Z')
            character = character - 'A' + 1;
        if (character != 0) {
            if (character >= 0x10000) {
                sendTo(target, WM_CHAR, 0xD800 + ((character - 0x10000) >> 10), 1);
                if ((target = system.find(targetHandle)) != nullptr)
                    sendTo(target, WM_CHAR, 0xDC00 + ((character - 0x10000) & 0x3FF), 1);
            } else {
                sendTo(target, WM_CHAR, character, 1);
            }
            dispatched();
        }
    }
    return !gtkTakesKeys;
}

gboolean onExitSizeMove(gpointer handle) {
    NativeWindow* window = windowOf(handle);
    if (WindowWidgets* widgets = widgetsOf(window)) {
        // Cleared before sending, because this source ends on return and its id must not be passed
        // to g_source_remove by a later resize.
        widgets->exitSizeMove = 0;
        sendTo(window, WM_EXITSIZEMOVE, 0, 0);
        dispatched();
    }
    return G_SOURCE_REMOVE;
}

// The user resized a top level. The program lays out its children in answer, which must not
// happen inside GTK's own allocation: the size is taken up when GTK is idle again.
gboolean applyAllocation(gpointer handle) {
    NativeWindow* window = windowOf(handle);
    WindowWidgets* widgets = widgetsOf(window);
    if (widgets == nullptr)
        return G_SOURCE_REMOVE;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widgets->client, &allocation);
    // GTK can allocate 1 x 1 before the real layout. Several queued calls are harmless, as the
    // first takes up the current size and the rest see no difference.
    if (allocation.width > 1 && allocation.height > 1 &&
        (allocation.width != window->width || allocation.height != window->height)) {
        window->width = allocation.width;
        window->height = allocation.height;
        // The whole client area is marked for repainting before the program hears of the size.
        window->update = RECT{0, 0, window->width, window->height};
        sendTo(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
        dispatched();
        // WM_SIZE may have destroyed the window, so neither pointer is used again without a fresh
        // lookup.
        if ((widgets = widgetsOf(windowOf(handle))) != nullptr) {
            if (widgets->exitSizeMove != 0)
                g_source_remove(widgets->exitSizeMove);
            // Each new size restarts the wait, so WM_EXITSIZEMOVE comes once, about 300 ms after
            // the last one: sizes at 0, 100 and 200 ms end at about 500.
            widgets->exitSizeMove = g_timeout_add(300, onExitSizeMove, handle);
        }
    }
    return G_SOURCE_REMOVE;
}

void onAllocate(GtkWidget*, GdkRectangle* allocation, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    // A size equal to the record's queues nothing, which filters out allocations that follow the
    // program's own resizing.
    if (window != nullptr && window->visible() &&
        (allocation->width != window->width || allocation->height != window->height))
        g_idle_add(applyAllocation, handle);
}

} // namespace

void connectTopLevelSignals(GtkWidget* window, GtkWidget* client, HWND handle) {
    // GDK delivers only the event kinds a widget has asked for; without this, motion and releases
    // might not arrive.
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                      GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                      GDK_KEY_RELEASE_MASK);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), handle);
    g_signal_connect(window, "button-press-event", G_CALLBACK(onTopLevelButton), handle);
    g_signal_connect(window, "button-release-event", G_CALLBACK(onTopLevelButton), handle);
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(onTopLevelMotion), handle);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), handle);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), handle);
    // Watches the client widget rather than the top level, because window sizes here are client
    // sizes.
    g_signal_connect(client, "size-allocate", G_CALLBACK(onAllocate), handle);
    connectDrawSignal(client, handle);
}

void connectButtonSignals(GtkWidget* button, HWND handle) {
    // A handled press or release returns TRUE before GtkButton's own handler runs, so the mouse
    // does not cause "clicked" and that signal is left for other activation.
    g_signal_connect(button, "button-press-event", G_CALLBACK(onButtonMouse), handle);
    g_signal_connect(button, "button-release-event", G_CALLBACK(onButtonMouse), handle);
    g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), handle);
}

void connectDrawSignal(GtkWidget* widget, HWND handle) {
    g_signal_connect(widget, "draw", G_CALLBACK(onDraw), handle);
}

void connectComboBoxSignals(GtkWidget* comboBox, HWND handle) {
    g_signal_connect(comboBox, "changed", G_CALLBACK(onComboChanged), handle);
    g_signal_connect(comboBox, "focus-in-event", G_CALLBACK(onFocusIn), handle);
}

namespace {

void onEntryChanged(GtkEditable* editable, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    WindowWidgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked)
        return;
    editUserText(*window, utf16(gtk_entry_get_text(GTK_ENTRY(editable))));
    dispatched();
}

} // namespace

void connectEditSignals(GtkWidget* entry, HWND handle) {
    g_signal_connect(entry, "changed", G_CALLBACK(onEntryChanged), handle);
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(onFocusIn), handle);
}

void connectTrackbarSignals(GtkWidget* scale, HWND handle) {
    g_signal_connect(scale, "value-changed", G_CALLBACK(onScaleMoved), handle);
    g_signal_connect(scale, "focus-in-event", G_CALLBACK(onFocusIn), handle);
}
