// The GTK 3 display: every window is a widget. GTK's signals become the messages a Windows
// control would send; windows hold their pixels, which the widgets paint through cairo.
#include "platform/linux/gtk_display.h"

#include "platform/linux/controls.h"
#include "platform/linux/display.h"
#include "platform/linux/input.h"
#include "platform/linux/window_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Small enough minimum sizes that every control is shown at the size the program gives it.
const char* const styleSheet = R"(
.torvane { min-width: 0; min-height: 0; margin: 0; }
button.torvane { padding: 0 2px; }
button.torvane label { padding: 0; margin: 0; min-height: 0; min-width: 0; }
label.torvane { padding: 0; }
combobox.torvane, combobox.torvane * { min-width: 0; min-height: 0; }
combobox.torvane button { padding: 0 2px; }
combobox.torvane arrow { min-width: 10px; min-height: 10px; }
scale.torvane { padding: 0 6px; }
scale.torvane contents, scale.torvane trough { min-width: 0; min-height: 4px; margin: 0; }
scale.torvane slider { min-width: 12px; min-height: 12px; margin: -5px; }
)";

// A window's widgets; the signal handlers are given the window's handle instead, so that a
// signal arriving after the window went finds nothing.
struct Widgets {
    GtkWidget* widget = nullptr; // what shows the window
    GtkWidget* client = nullptr; // where children go and pixels are painted, if anywhere
    bool blocked = false;        // the program is changing the widget: report nothing
    guint exitSizeMove = 0;      // pending end of a resize by the user
};

Widgets* widgetsOf(NativeWindow* window) {
    return window == nullptr ? nullptr : static_cast<Widgets*>(window->native);
}

gpointer data(NativeWindow& window) {
    return window.handle;
}

NativeWindow* windowOf(gpointer handle) {
    return windowSystem().find(static_cast<HWND>(handle));
}

void dispatched() {
    windowSystem().inputDispatched = true;
}

gchar* utf8Text(std::u16string_view text) {
    std::string converted = utf8(text);
    return g_strdup(converted.c_str());
}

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
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return false; // double and triple clicks also arrive as plain presses
    const auto& b = buttons[event->button - 1];
    flags = mouseFlags(event->state);
    bool down = event->type == GDK_BUTTON_PRESS;
    message = down ? b.down : b.up;
    flags = down ? flags | b.flag : flags & ~b.flag;
    return true;
}

int virtualKey(guint keyval) {
    guint upper = gdk_keyval_to_upper(keyval);
    if ((upper >= GDK_KEY_A && upper <= GDK_KEY_Z) || (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9))
        return static_cast<int>(upper);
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

// --- Signals -------------------------------------------------------------------------------

gboolean onDraw(GtkWidget*, cairo_t* cairo, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    if (window == nullptr || window->pixels.empty())
        return FALSE;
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
    return TRUE; // the window procedure decides; by default it destroys the window
}

// The deepest window under a point of a top level's client area, skipping hidden ones.
NativeWindow* windowAt(NativeWindow* window, int& x, int& y) {
    for (auto i = window->children.rbegin(); i != window->children.rend(); ++i) {
        NativeWindow* child = *i;
        if (child->visible() && x >= child->x && y >= child->y && x < child->x + child->width &&
            y < child->y + child->height) {
            x -= child->x;
            y -= child->y;
            return windowAt(child, x, y);
        }
    }
    return window;
}

// Mouse input that no control took: it belongs to the window under the pointer.
void topLevelMouse(NativeWindow* top, double rootX, double rootY, UINT message, WPARAM flags) {
    Widgets* widgets = widgetsOf(top);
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
    routeMouse(under, message, x, y, flags);
    dispatched();
}

gboolean onTopLevelButton(GtkWidget*, GdkEventButton* event, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    UINT message;
    WPARAM flags;
    if (window == nullptr || !buttonMessage(event, message, flags))
        return FALSE;
    topLevelMouse(window, event->x_root, event->y_root, message, flags);
    return TRUE;
}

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
               static_cast<int>(std::floor(event->y)), flags);
    dispatched();
    return TRUE;
}

// GTK's own activation (the keyboard) is undone: the window procedure does the clicking.
void onButtonClicked(GtkButton* button, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    Widgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked || !GTK_IS_TOGGLE_BUTTON(button))
        return;
    widgets->blocked = true;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), window->check == BST_CHECKED);
    widgets->blocked = false;
}

void onComboChanged(GtkComboBox* combo, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    Widgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked)
        return;
    int index = gtk_combo_box_get_active(combo);
    if (index >= 0 && index != window->selection) {
        comboBoxUserSelect(*window, index);
        dispatched();
    }
}

void onScaleMoved(GtkRange* range, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    Widgets* widgets = widgetsOf(window);
    if (widgets == nullptr || widgets->blocked)
        return;
    int position = static_cast<int>(std::lround(gtk_range_get_value(range)));
    if (position != window->position) {
        trackbarUserMove(*window, position);
        dispatched();
    }
}

gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer handle) {
    NativeWindow* window = windowOf(handle);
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
    if (Widgets* widgets = widgetsOf(window)) {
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
    Widgets* widgets = widgetsOf(window);
    if (widgets == nullptr)
        return G_SOURCE_REMOVE;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widgets->client, &allocation);
    if (allocation.width > 1 && allocation.height > 1 &&
        (allocation.width != window->width || allocation.height != window->height)) {
        window->width = allocation.width;
        window->height = allocation.height;
        window->update = RECT{0, 0, window->width, window->height};
        sendTo(window, WM_SIZE, 0, MAKELPARAM(window->width, window->height));
        dispatched();
        if ((widgets = widgetsOf(windowOf(handle))) != nullptr) {
            if (widgets->exitSizeMove != 0)
                g_source_remove(widgets->exitSizeMove);
            widgets->exitSizeMove = g_timeout_add(300, onExitSizeMove, handle);
        }
    }
    return G_SOURCE_REMOVE;
}

void onAllocate(GtkWidget*, GdkRectangle* allocation, gpointer handle) {
    NativeWindow* window = windowOf(handle);
    if (window != nullptr && window->visible() &&
        (allocation->width != window->width || allocation->height != window->height))
        g_idle_add(applyAllocation, handle);
}

// --- The display ---------------------------------------------------------------------------

class GtkDisplay : public Display {
public:
    bool open(std::string& failure) override {
        // Numbers are formatted the same whatever the user's locale.
        static bool localeKept = false;
        if (!localeKept) {
            gtk_disable_setlocale();
            localeKept = true;
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            const char* name = gdk_get_display_arg_name();
            if (name == nullptr)
                name = std::getenv("DISPLAY");
            failure = name != nullptr && *name != 0
                          ? std::string("Cannot open display \"") + name + "\""
                          : std::string("Cannot open display (DISPLAY is not set)");
            return false;
        }
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, styleSheet, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
        return true;
    }

    void created(NativeWindow& window) override {
        auto* widgets = new Widgets;
        window.native = widgets;
        GtkWidget* widget = nullptr;
        if (!window.isChild()) {
            widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            widgets->client = gtk_fixed_new();
            gtk_container_add(GTK_CONTAINER(widget), widgets->client);
            gtk_widget_show(widgets->client);
            gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                              GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                                              GDK_KEY_RELEASE_MASK);
            g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), data(window));
            g_signal_connect(widget, "button-press-event", G_CALLBACK(onTopLevelButton),
                             data(window));
            g_signal_connect(widget, "button-release-event", G_CALLBACK(onTopLevelButton),
                             data(window));
            g_signal_connect(widget, "motion-notify-event", G_CALLBACK(onTopLevelMotion),
                             data(window));
            g_signal_connect(widget, "key-press-event", G_CALLBACK(onKey), data(window));
            g_signal_connect(widget, "key-release-event", G_CALLBACK(onKey), data(window));
            g_signal_connect(widgets->client, "size-allocate", G_CALLBACK(onAllocate),
                             data(window));
            g_signal_connect(widgets->client, "draw", G_CALLBACK(onDraw), data(window));
            gtk_window_set_resizable(GTK_WINDOW(widget), (window.style & WS_THICKFRAME) != 0);
            if (NativeWindow* owner = window.owner)
                if (Widgets* o = widgetsOf(owner); o != nullptr && GTK_IS_WINDOW(o->widget))
                    gtk_window_set_transient_for(GTK_WINDOW(widget), GTK_WINDOW(o->widget));
        } else {
            switch (window.kind) {
            case ControlKind::button: {
                DWORD type = window.style & BS_TYPEMASK;
                bool checkBox = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                                type == BS_3STATE || type == BS_AUTO3STATE;
                widget = checkBox && (window.style & BS_PUSHLIKE) ? gtk_toggle_button_new()
                         : checkBox                               ? gtk_check_button_new()
                                                                  : gtk_button_new();
                g_signal_connect(widget, "button-press-event", G_CALLBACK(onButtonMouse),
                                 data(window));
                g_signal_connect(widget, "button-release-event", G_CALLBACK(onButtonMouse),
                                 data(window));
                g_signal_connect(widget, "clicked", G_CALLBACK(onButtonClicked), data(window));
                break;
            }
            case ControlKind::staticText:
                if ((window.style & SS_TYPEMASK) == SS_OWNERDRAW) {
                    widget = gtk_drawing_area_new();
                    widgets->client = widget;
                    g_signal_connect(widget, "draw", G_CALLBACK(onDraw), data(window));
                } else {
                    widget = gtk_label_new(nullptr);
                    DWORD type = window.style & SS_TYPEMASK;
                    gtk_label_set_xalign(GTK_LABEL(widget), type == SS_CENTER  ? 0.5f
                                                            : type == SS_RIGHT ? 1.0f
                                                                               : 0.0f);
                    gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
                }
                break;
            case ControlKind::comboBox:
                widget = gtk_combo_box_text_new();
                g_signal_connect(widget, "changed", G_CALLBACK(onComboChanged), data(window));
                g_signal_connect(widget, "focus-in-event", G_CALLBACK(onFocusIn), data(window));
                break;
            case ControlKind::trackbar: {
                bool vertical = (window.style & TBS_VERT) != 0;
                widget = gtk_scale_new(
                    vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
                gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
                gtk_range_set_round_digits(GTK_RANGE(widget), 0);
                g_signal_connect(widget, "value-changed", G_CALLBACK(onScaleMoved), data(window));
                g_signal_connect(widget, "focus-in-event", G_CALLBACK(onFocusIn), data(window));
                break;
            }
            case ControlKind::plain:
                widget = gtk_fixed_new();
                widgets->client = widget;
                g_signal_connect(widget, "draw", G_CALLBACK(onDraw), data(window));
                break;
            }
            gtk_style_context_add_class(gtk_widget_get_style_context(widget), "torvane");
        }
        widgets->widget = widget;
        widgets->blocked = true;
        if (window.kind == ControlKind::trackbar)
            applyTrackbar(window);
        widgets->blocked = false;
        textChanged(window);
        if (window.isChild()) {
            if (GtkWidget* container = containerFor(window)) {
                POINT at = placement(window);
                gtk_fixed_put(GTK_FIXED(container), widget, at.x, at.y);
            }
            applySize(window);
            gtk_widget_set_visible(widget, window.visible());
        } else {
            applyTopLevelGeometry(window);
            gtk_widget_set_visible(widget, window.visible());
        }
    }

    void destroyed(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        if (widgets->exitSizeMove != 0)
            g_source_remove(widgets->exitSizeMove);
        window.native = nullptr;
        gtk_widget_destroy(widgets->widget);
        delete widgets;
    }

    void geometryChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        if (!window.isChild()) {
            applyTopLevelGeometry(window);
            return;
        }
        if (GtkWidget* container = containerFor(window)) {
            POINT at = placement(window);
            if (gtk_widget_get_parent(widgets->widget) == container)
                gtk_fixed_move(GTK_FIXED(container), widgets->widget, at.x, at.y);
        }
        applySize(window);
    }

    void visibilityChanged(NativeWindow& window) override {
        if (Widgets* widgets = widgetsOf(&window))
            gtk_widget_set_visible(widgets->widget, window.visible());
    }

    void textChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        gchar* text = utf8Text(window.text);
        if (GTK_IS_WINDOW(widgets->widget))
            gtk_window_set_title(GTK_WINDOW(widgets->widget), text);
        else if (GTK_IS_BUTTON(widgets->widget))
            gtk_button_set_label(GTK_BUTTON(widgets->widget), text);
        else if (GTK_IS_LABEL(widgets->widget))
            gtk_label_set_text(GTK_LABEL(widgets->widget), text);
        g_free(text);
    }

    void checkChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr || !GTK_IS_TOGGLE_BUTTON(widgets->widget))
            return;
        widgets->blocked = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widgets->widget),
                                     window.check == BST_CHECKED);
        widgets->blocked = false;
    }

    void itemsChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr || !GTK_IS_COMBO_BOX_TEXT(widgets->widget))
            return;
        widgets->blocked = true;
        auto* combo = GTK_COMBO_BOX_TEXT(widgets->widget);
        gtk_combo_box_text_remove_all(combo);
        for (const std::u16string& item : window.items) {
            gchar* text = utf8Text(item);
            gtk_combo_box_text_append_text(combo, text);
            g_free(text);
        }
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), window.selection);
        widgets->blocked = false;
    }

    void selectionChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr || !GTK_IS_COMBO_BOX(widgets->widget))
            return;
        widgets->blocked = true;
        gtk_combo_box_set_active(GTK_COMBO_BOX(widgets->widget), window.selection);
        widgets->blocked = false;
    }

    void trackbarChanged(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        widgets->blocked = true;
        applyTrackbar(window);
        widgets->blocked = false;
    }

    void focusChanged(NativeWindow* window) override {
        Widgets* widgets = widgetsOf(window);
        if (widgets == nullptr)
            return;
        Widgets* top = widgetsOf(topLevelOf(window));
        if (top == nullptr || !GTK_IS_WINDOW(top->widget))
            return;
        if (window->isChild() && gtk_widget_get_can_focus(widgets->widget))
            gtk_widget_grab_focus(widgets->widget);
        else
            gtk_window_set_focus(GTK_WINDOW(top->widget), nullptr);
    }

    void painted(NativeWindow& window, const RECT& r) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets != nullptr && widgets->client != nullptr)
            gtk_widget_queue_draw_area(widgets->client, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top);
    }

    int comboBoxHeight(NativeWindow& window) override {
        Widgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return 0;
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_height(widgets->widget, &minimum, &natural);
        return minimum;
    }

    SIZE measureText(NativeWindow* window, std::u16string_view text) override {
        // Measured in the font the widget draws with: a button's label, else the widget.
        GtkWidget* widget = nullptr;
        if (Widgets* widgets = widgetsOf(window)) {
            widget = widgets->widget;
            if (GTK_IS_BUTTON(widget)) {
                GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
                if (child != nullptr && GTK_IS_LABEL(child))
                    widget = child;
            }
        }
        std::string converted = utf8(text);
        PangoLayout* layout = nullptr;
        if (widget != nullptr) {
            layout = gtk_widget_create_pango_layout(widget, converted.c_str());
        } else {
            PangoContext* context = gdk_pango_context_get();
            layout = pango_layout_new(context);
            pango_layout_set_text(layout, converted.c_str(), -1);
            g_object_unref(context);
        }
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        return SIZE{width, height};
    }

    LOGFONTW messageFont() override {
        LOGFONTW font{};
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        gchar* name = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
        PangoFontDescription* description =
            pango_font_description_from_string(name != nullptr ? name : "Sans 10");
        g_free(name);
        double size = pango_font_description_get_size(description) / double(PANGO_SCALE);
        if (!pango_font_description_get_size_is_absolute(description)) {
            double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
            size = size * (dpi > 0 ? dpi : 96.0) / 72.0;
        }
        font.lfHeight = -static_cast<LONG>(std::lround(size > 0 ? size : 13));
        font.lfWeight = pango_font_description_get_weight(description);
        font.lfItalic = pango_font_description_get_style(description) != PANGO_STYLE_NORMAL;
        const char* family = pango_font_description_get_family(description);
        std::u16string face = utf16(family != nullptr ? family : "Sans");
        face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
        std::copy(face.begin(), face.end(), font.lfFaceName);
        pango_font_description_free(description);
        return font;
    }

    int messageBox(NativeWindow* owner, std::u16string_view text, std::u16string_view caption,
                   UINT type) override {
        GtkWindow* parent = nullptr;
        if (Widgets* widgets = widgetsOf(topLevelOf(owner));
            widgets && GTK_IS_WINDOW(widgets->widget))
            parent = GTK_WINDOW(widgets->widget);
        GtkMessageType kind = GTK_MESSAGE_OTHER;
        switch (type & 0xF0) {
        case MB_ICONERROR:
            kind = GTK_MESSAGE_ERROR;
            break;
        case MB_ICONQUESTION:
            kind = GTK_MESSAGE_QUESTION;
            break;
        case MB_ICONWARNING:
            kind = GTK_MESSAGE_WARNING;
            break;
        case MB_ICONINFORMATION:
            kind = GTK_MESSAGE_INFO;
            break;
        }
        bool cancel = (type & 0xF) == MB_OKCANCEL;
        std::string message = utf8(text);
        GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind,
                                                   cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                                                   "%s", message.c_str());
        std::string title = utf8(caption);
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        int response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        return response == GTK_RESPONSE_OK || !cancel ? IDOK : IDCANCEL;
    }

    bool wait(int timeout) override {
        bool expired = false;
        guint source = 0;
        if (timeout >= 0)
            source = g_timeout_add(static_cast<guint>(timeout), onTimeout, &expired);
        g_main_context_iteration(nullptr, TRUE);
        if (source != 0 && !expired)
            g_source_remove(source);
        return true;
    }

    void pump() override {
        WindowSystem& system = windowSystem();
        for (int i = 0; i < 64 && !system.inputDispatched && g_main_context_pending(nullptr); ++i)
            g_main_context_iteration(nullptr, FALSE);
    }

    void wake() override { g_main_context_wakeup(nullptr); }

private:
    static gboolean onTimeout(gpointer expired) {
        *static_cast<bool*>(expired) = true;
        return G_SOURCE_REMOVE;
    }

    // The nearest container above the window: its parent's, or further up for windows that
    // are children of controls.
    static GtkWidget* containerFor(NativeWindow& window) {
        for (NativeWindow* p = window.parent; p != nullptr; p = p->isChild() ? p->parent : nullptr)
            if (Widgets* widgets = widgetsOf(p);
                widgets != nullptr && widgets->client != nullptr && GTK_IS_FIXED(widgets->client))
                return widgets->client;
        return nullptr;
    }

    static POINT placement(NativeWindow& window) {
        POINT at{window.x, window.y};
        for (NativeWindow* p = window.parent; p != nullptr && p->isChild(); p = p->parent) {
            Widgets* widgets = widgetsOf(p);
            if (widgets != nullptr && widgets->client != nullptr && GTK_IS_FIXED(widgets->client))
                break;
            at.x += p->x;
            at.y += p->y;
        }
        return at;
    }

    static void applySize(NativeWindow& window) {
        Widgets* widgets = widgetsOf(&window);
        // A closed drop-down list keeps its own height.
        gtk_widget_set_size_request(widgets->widget, window.width,
                                    window.kind == ControlKind::comboBox ? -1 : window.height);
    }

    static void applyTopLevelGeometry(NativeWindow& window) {
        Widgets* widgets = widgetsOf(&window);
        GtkWindow* top = GTK_WINDOW(widgets->widget);
        if (window.width > 0 && window.height > 0) {
            gtk_window_set_default_size(top, window.width, window.height);
            gtk_window_resize(top, window.width, window.height);
            if (!gtk_window_get_resizable(top))
                gtk_widget_set_size_request(widgets->client, window.width, window.height);
        }
        if (!window.defaultPosition)
            gtk_window_move(top, window.x, window.y);
    }

    static void applyTrackbar(NativeWindow& window) {
        Widgets* widgets = widgetsOf(&window);
        GtkRange* range = GTK_RANGE(widgets->widget);
        int minimum = window.rangeMinimum;
        int maximum = std::max(window.rangeMaximum, minimum + 1);
        gtk_range_set_range(range, minimum, maximum);
        // The arrow keys move by a useful fraction of a wide range, not by one position.
        int step = std::max(1, (maximum - minimum) / 128);
        gtk_range_set_increments(range, step, std::max(step, (maximum - minimum) / 8));
        gtk_range_set_value(range, window.position);
    }
};

} // namespace

std::unique_ptr<Display> makeGtkDisplay() {
    return std::make_unique<GtkDisplay>();
}

GtkWidget* gtkWidgetOf(HWND handle) {
    Widgets* widgets = widgetsOf(windowSystem().find(handle));
    return widgets == nullptr ? nullptr : widgets->widget;
}

GtkWidget* gtkClientOf(HWND handle) {
    Widgets* widgets = widgetsOf(windowSystem().find(handle));
    return widgets == nullptr ? nullptr : widgets->client;
}
