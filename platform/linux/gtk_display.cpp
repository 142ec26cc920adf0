// The GTK 3 display: every window is a widget, made, styled and kept up to date here; its
// signals become messages in gtk_signals.cpp. Windows hold their pixels, which the widgets
// paint through cairo.
#include "platform/linux/gtk_display.h"

#include "platform/linux/display.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/gtk_signals.h"
#include "platform/linux/window_system.h"
#include "platform/linux/window_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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
entry.torvane { padding: 0 4px; }
scale.torvane contents, scale.torvane trough { min-width: 0; min-height: 4px; margin: 0; }
scale.torvane slider { min-width: 12px; min-height: 12px; margin: -5px; }
button.torvane:checked { background-image: none; background-color: @theme_selected_bg_color;
                         border-color: @theme_selected_bg_color; }
button.torvane:checked label { color: @theme_selected_fg_color; }
)";

// Holds no members of its own: each window's GTK side is a WindowWidgets that created allocates
// into window.native and destroyed frees. The methods look it up again with widgetsOf and mostly
// do nothing when there is none. Changes to a widget's value that come from the program are made
// with blocked set, because GTK emits the widget's signals from inside the setter, just as it does
// for the user's actions.
class GtkDisplay : public Display {
public:
    bool open(std::string& failure) override {
        // Numbers are formatted the same whatever the user's locale.
        static bool localeKept = false;
        // gtk_disable_setlocale must run before GTK is first initialised, so the flag keeps a
        // second open from calling it too late.
        if (!localeKept) {
            gtk_disable_setlocale();
            localeKept = true;
        }
        // Unlike gtk_init, this returns false when no screen can be reached instead of ending the
        // process, so the caller can report the failure.
        if (!gtk_init_check(nullptr, nullptr)) {
            const char* name = gdk_get_display_arg_name();
            if (name == nullptr)
                name = std::getenv("DISPLAY");
            // An empty name counts as none. With DISPLAY set to ":5" the message quotes ":5"; with
            // it unset or empty the message says so.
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
        // The screen keeps its own reference to the provider, so the style sheet outlives this
        // one.
        g_object_unref(provider);
        return true;
    }

    // Builds the widget, then applies text, position and size, and visibility last so that the
    // window first appears in its final state. The signals are connected with the window's handle,
    // not with a pointer to the window. The apply helpers read widgets->widget, so they can run
    // only after it is stored below.
    void created(NativeWindow& window) override {
        auto* widgets = new WindowWidgets;
        window.native = widgets;
        GtkWidget* widget = nullptr;
        if (!window.isChild()) {
            widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            // A menu bar, when the window gets one, goes above the client area.
            widgets->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
            gtk_container_add(GTK_CONTAINER(widget), widgets->box);
            gtk_widget_show(widgets->box);
            widgets->client = gtk_fixed_new();
            // Packed from the end and expanding, the client area takes the space that is left and
            // keeps the start of the box free for the menu bar.
            gtk_box_pack_end(GTK_BOX(widgets->box), widgets->client, TRUE, TRUE, 0);
            gtk_widget_show(widgets->client);
            connectTopLevelSignals(widget, widgets->client, window.handle);
            // This choice also decides how applyTopLevelGeometry sets the size, so it must come
            // before that call.
            gtk_window_set_resizable(GTK_WINDOW(widget), (window.style & WS_THICKFRAME) != 0);
            // A transient window is kept above its owner by the window manager. An owner that has
            // no GTK window yet is passed over.
            if (NativeWindow* owner = window.owner)
                if (WindowWidgets* o = widgetsOf(owner); o != nullptr && GTK_IS_WINDOW(o->widget))
                    gtk_window_set_transient_for(GTK_WINDOW(widget), GTK_WINDOW(o->widget));
        } else {
            switch (window.kind) {
            case ControlKind::button: {
                // The button types are numbers within the mask, not separate bits, so they are
                // compared whole. The style 0x50001003 has type 3, BS_AUTOCHECKBOX, and with
                // BS_PUSHLIKE set it becomes a toggle button.
                DWORD type = window.style & BS_TYPEMASK;
                bool checkBox = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                                type == BS_3STATE || type == BS_AUTO3STATE;
                // GTK's check button is itself a toggle button, so checkChanged serves both kinds.
                // Every type that is not a check box becomes a push button.
                widget = checkBox && (window.style & BS_PUSHLIKE) ? gtk_toggle_button_new()
                         : checkBox                               ? gtk_check_button_new()
                                                                  : gtk_button_new();
                connectButtonSignals(widget, window.handle);
                break;
            }
            case ControlKind::staticText:
                // An owner-drawn static shows the window's pixels, so it gets a client to redraw.
                // It is no GtkFixed, though, so containerFor passes over it and its children go
                // into a container further up.
                if ((window.style & SS_TYPEMASK) == SS_OWNERDRAW) {
                    widget = gtk_drawing_area_new();
                    widgets->client = widget;
                    connectDrawSignal(widget, window.handle);
                } else {
                    widget = gtk_label_new(nullptr);
                    DWORD type = window.style & SS_TYPEMASK;
                    // Only the centre and right types shift the text; every other type starts at
                    // the left. The text sits at the top of the label.
                    gtk_label_set_xalign(GTK_LABEL(widget), type == SS_CENTER  ? 0.5f
                                                            : type == SS_RIGHT ? 1.0f
                                                                               : 0.0f);
                    gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
                }
                break;
            case ControlKind::comboBox:
                widget = gtk_combo_box_text_new();
                connectComboBoxSignals(widget, window.handle);
                break;
            case ControlKind::trackbar: {
                bool vertical = (window.style & TBS_VERT) != 0;
                widget = gtk_scale_new(
                    vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
                gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
                // Rounds the positions the user drags to down to whole numbers, since a window's
                // position is an int.
                gtk_range_set_round_digits(GTK_RANGE(widget), 0);
                connectTrackbarSignals(widget, window.handle);
                break;
            }
            case ControlKind::edit:
                widget = gtk_entry_new();
                gtk_entry_set_has_frame(GTK_ENTRY(widget), (window.style & WS_BORDER) != 0);
                // By default an entry asks for a width of many characters, which would override a
                // narrow edit's size. Asking for one character lets applySize decide.
                gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
                connectEditSignals(widget, window.handle);
                break;
            case ControlKind::plain:
                // A plain child both paints its pixels and holds child controls, hence a GtkFixed
                // with a draw handler.
                widget = gtk_fixed_new();
                widgets->client = widget;
                connectDrawSignal(widget, window.handle);
                break;
            }
            // The style sheet's rules match on this class. Without it the theme's minimum sizes
            // and padding could make a control larger than the program asked.
            gtk_style_context_add_class(gtk_widget_get_style_context(widget), "torvane");
        }
        widgets->widget = widget;
        // Setting the range and value can emit value-changed on the handlers connected above, so
        // the flag is raised first.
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
        } else {
            applyTopLevelGeometry(window);
        }
        gtk_widget_set_visible(widget, window.visible());
    }

    // The order matters: everything that could still reach the widgets is stopped or detached
    // before they are destroyed, and the record itself is freed last.
    void destroyed(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        // The pending source would otherwise fire after its window's widgets are gone. Zero means
        // none is pending.
        if (widgets->exitSizeMove != 0)
            g_source_remove(widgets->exitSizeMove);
        forgetMenuBar(window);
        // Cleared before the destroy call, because signals emitted while GTK tears the widget down
        // must not find a record that is about to be deleted.
        window.native = nullptr;
        gtk_widget_destroy(widgets->widget);
        delete widgets;
    }

    void geometryChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        if (!window.isChild()) {
            applyTopLevelGeometry(window);
            return;
        }
        if (GtkWidget* container = containerFor(window)) {
            POINT at = placement(window);
            // gtk_fixed_move accepts only a child of that same container, so a widget that was
            // never put there is left where it is.
            if (gtk_widget_get_parent(widgets->widget) == container)
                gtk_fixed_move(GTK_FIXED(container), widgets->widget, at.x, at.y);
        }
        applySize(window);
    }

    void visibilityChanged(NativeWindow& window) override {
        if (WindowWidgets* widgets = widgetsOf(&window))
            gtk_widget_set_visible(widgets->widget, window.visible());
    }

    // The first matching test wins, and GTK_IS_BUTTON covers toggle and check buttons too. Combo
    // boxes, trackbars and drawn windows match none and show no text here.
    void textChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        std::string text = utf8(window.text);
        if (GTK_IS_WINDOW(widgets->widget))
            gtk_window_set_title(GTK_WINDOW(widgets->widget), text.c_str());
        else if (GTK_IS_BUTTON(widgets->widget))
            gtk_button_set_label(GTK_BUTTON(widgets->widget), text.c_str());
        else if (GTK_IS_LABEL(widgets->widget))
            gtk_label_set_text(GTK_LABEL(widgets->widget), text.c_str());
        else if (GTK_IS_ENTRY(widgets->widget)) {
            // Replacing an entry's text emits its changed signal, which would look like typing by
            // the user; the other widgets' setters need no such guard.
            widgets->blocked = true;
            gtk_entry_set_text(GTK_ENTRY(widgets->widget), text.c_str());
            widgets->blocked = false;
        }
    }

    void checkChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        // Push buttons have no check to show and stop here. Any state other than BST_CHECKED, the
        // indeterminate one included, is shown as not pressed.
        if (widgets == nullptr || !GTK_IS_TOGGLE_BUTTON(widgets->widget))
            return;
        widgets->blocked = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widgets->widget),
                                     window.check == BST_CHECKED);
        widgets->blocked = false;
    }

    // Rebuilds the whole list from window.items instead of tracking single changes. Emptying it
    // also drops GTK's active entry, so the selection has to be set again after the items are
    // back; an index of -1 selects nothing.
    void itemsChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr || !GTK_IS_COMBO_BOX_TEXT(widgets->widget))
            return;
        widgets->blocked = true;
        auto* combo = GTK_COMBO_BOX_TEXT(widgets->widget);
        gtk_combo_box_text_remove_all(combo);
        for (const std::u16string& item : window.items)
            gtk_combo_box_text_append_text(combo, utf8(item).c_str());
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), window.selection);
        widgets->blocked = false;
    }

    void selectionChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        // For an edit the selection is a text range, and equal ends just place the caret. For a
        // combo box, below, it is an item's index.
        if (widgets != nullptr && GTK_IS_ENTRY(widgets->widget)) {
            // Positions in characters: the UTF-16 offsets differ only past the first plane.
            widgets->blocked = true;
            gtk_editable_select_region(GTK_EDITABLE(widgets->widget), window.selectionStart,
                                       window.selectionEnd);
            widgets->blocked = false;
            return;
        }
        if (widgets == nullptr || !GTK_IS_COMBO_BOX(widgets->widget))
            return;
        widgets->blocked = true;
        gtk_combo_box_set_active(GTK_COMBO_BOX(widgets->widget), window.selection);
        widgets->blocked = false;
    }

    void trackbarChanged(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return;
        widgets->blocked = true;
        applyTrackbar(window);
        widgets->blocked = false;
    }

    // Nothing here tests window itself, so a null one relies on widgetsOf returning null before
    // window is used.
    void focusChanged(NativeWindow* window) override {
        WindowWidgets* widgets = widgetsOf(window);
        if (widgets == nullptr)
            return;
        WindowWidgets* top = widgetsOf(topLevelOf(window));
        if (top == nullptr || !GTK_IS_WINDOW(top->widget))
            return;
        // A child such as a button or an entry takes GTK's focus. For a label, a drawn window or
        // the top level itself, the window's focus widget is cleared, so no other control goes on
        // receiving the keys.
        if (window->isChild() && gtk_widget_get_can_focus(widgets->widget))
            gtk_widget_grab_focus(widgets->widget);
        else
            gtk_window_set_focus(GTK_WINDOW(top->widget), nullptr);
    }

    // Only queues a redraw; the pixels are drawn later, in the draw signal. The right and bottom
    // edges are exclusive, so {10, 5, 30, 25} queues 20 by 20 pixels.
    void painted(NativeWindow& window, const RECT& r) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets != nullptr && widgets->client != nullptr)
            gtk_widget_queue_draw_area(widgets->client, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top);
    }

    void menuChanged(NativeWindow& window) override { showMenuBar(window); }
    void acceptFilesChanged(NativeWindow& window) override { applyAcceptFiles(window); }
    bool fileDialog(const FileDialogRequest& request, std::u16string& chosen) override {
        return runFileDialog(request, chosen);
    }
    void setClipboardText(std::u16string_view text) override { setGtkClipboardText(text); }
    bool clipboardText(std::u16string& text) override { return gtkClipboardText(text); }

    // Returns the minimum, not the natural height, because a GtkFixed gives its children their
    // minimum size and applySize leaves a combo box's height to GTK. Zero means the widget does
    // not exist yet.
    int comboBoxHeight(NativeWindow& window) override {
        WindowWidgets* widgets = widgetsOf(&window);
        if (widgets == nullptr)
            return 0;
        int minimum = 0, natural = 0;
        gtk_widget_get_preferred_height(widgets->widget, &minimum, &natural);
        return minimum;
    }

    SIZE measureText(NativeWindow* window, std::u16string_view text) override {
        // Measured in the font the widget draws with: a button's label, else the widget.
        GtkWidget* widget = nullptr;
        if (WindowWidgets* widgets = widgetsOf(window)) {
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
            // The layout takes the font from the widget's style; the branch below, for a window
            // without a widget, uses the screen's default font.
            layout = gtk_widget_create_pango_layout(widget, converted.c_str());
        } else {
            PangoContext* context = gdk_pango_context_get();
            layout = pango_layout_new(context);
            pango_layout_set_text(layout, converted.c_str(), -1);
            g_object_unref(context);
        }
        int width = 0, height = 0;
        // Pango gives an empty text zero width but still the height of one line.
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        return SIZE{width, height};
    }

    // Translates the desktop's font setting into a LOGFONTW, whose negative lfHeight means a
    // character height in pixels.
    LOGFONTW messageFont() override {
        LOGFONTW font{};
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        gchar* name = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
        PangoFontDescription* description =
            pango_font_description_from_string(name != nullptr ? name : "Sans 10");
        g_free(name);
        // Pango stores sizes in units of 1/PANGO_SCALE. An absolute size is already in pixels; any
        // other is in points, 72 to the inch. "Sans 10" at 96 dpi gives 10 * 96 / 72 = 13.3, so
        // lfHeight becomes -13.
        double size = pango_font_description_get_size(description) / double(PANGO_SCALE);
        if (!pango_font_description_get_size_is_absolute(description)) {
            // The resolution is -1 when none has been set, hence the fallback to 96.
            double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
            size = size * (dpi > 0 ? dpi : 96.0) / 72.0;
        }
        font.lfHeight = -static_cast<LONG>(std::lround(size > 0 ? size : 13));
        // Pango and LOGFONTW use the same weight scale, 400 for normal and 700 for bold, so the
        // number is passed on as it is.
        font.lfWeight = pango_font_description_get_weight(description);
        font.lfItalic = pango_font_description_get_style(description) != PANGO_STYLE_NORMAL;
        const char* family = pango_font_description_get_family(description);
        std::u16string face = utf16(family != nullptr ? family : "Sans");
        // Leaves at least one element of the zero-initialised lfFaceName untouched, so the name
        // stays terminated.
        face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
        std::copy(face.begin(), face.end(), font.lfFaceName);
        // The family string belongs to the description, so this must come after the name has been
        // converted.
        pango_font_description_free(description);
        return font;
    }

    int messageBox(NativeWindow* owner, std::u16string_view text, std::u16string_view caption,
                   UINT type) override {
        GtkWindow* parent = nullptr;
        if (WindowWidgets* widgets = widgetsOf(topLevelOf(owner));
            widgets && GTK_IS_WINDOW(widgets->widget))
            parent = GTK_WINDOW(widgets->widget);
        GtkMessageType kind = GTK_MESSAGE_OTHER;
        // The icon is a number within these four bits, so it is compared whole. Without a known
        // icon the dialog stays of the neutral kind.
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
        // The function takes a printf format, so the text goes in as an argument; a '%' in the
        // message is then shown as it is.
        GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind,
                                                   cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
                                                   "%s", message.c_str());
        std::string title = utf8(caption);
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        // Runs a nested main loop, so timers and other sources of the main context are still
        // served while the dialog is open.
        int response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        // When OK is the only button, closing the dialog any other way, with Escape for instance,
        // counts as IDOK too.
        return response == GTK_RESPONSE_OK || !cancel ? IDOK : IDCANCEL;
    }

    // Blocks for one round of the main context, with a one-shot timer to bound it. It returns true
    // because an event or wake can always end the wait.
    bool wait(int timeout) override {
        bool expired = false;
        guint source = 0;
        if (timeout >= 0)
            source = g_timeout_add(static_cast<guint>(timeout), onTimeout, &expired);
        g_main_context_iteration(nullptr, TRUE);
        // If something else ended the wait, the timer still points at the local expired and must
        // go before the function returns. If it fired, onTimeout already removed it, and removing
        // it twice is an error in GLib.
        if (source != 0 && !expired)
            g_source_remove(source);
        return true;
    }

    void pump() override {
        WindowSystem& system = windowSystem();
        // Stops as soon as input has been dispatched, so the caller can handle what it led to, and
        // after 64 rounds at most, so a source that is always ready cannot hold the caller here.
        for (int i = 0; i < 64 && !system.inputDispatched && g_main_context_pending(nullptr); ++i)
            g_main_context_iteration(nullptr, FALSE);
    }

    // May be called from any thread. When nothing is blocking at that moment, GLib makes the next
    // round return at once, so a wake that comes just before wait is not lost.
    void wake() override { g_main_context_wakeup(nullptr); }

private:
    static gboolean onTimeout(gpointer expired) {
        *static_cast<bool*>(expired) = true;
        return G_SOURCE_REMOVE;
    }

    // The nearest container above the window: its parent's, or further up for windows that
    // are children of controls.
    static GtkWidget* containerFor(NativeWindow& window) {
        // The walk ends at the first top level, so it never crosses into that window's owner.
        for (NativeWindow* p = window.parent; p != nullptr; p = p->isChild() ? p->parent : nullptr)
            if (WindowWidgets* widgets = widgetsOf(p);
                widgets != nullptr && widgets->client != nullptr && GTK_IS_FIXED(widgets->client))
                return widgets->client;
        return nullptr;
    }

    // Gives the position inside the widget containerFor finds, so both must stop at the same
    // ancestor. A window at (5, 6) inside a label at (20, 30) goes to (25, 36) in the label's
    // container.
    static POINT placement(NativeWindow& window) {
        POINT at{window.x, window.y};
        for (NativeWindow* p = window.parent; p != nullptr && p->isChild(); p = p->parent) {
            WindowWidgets* widgets = widgetsOf(p);
            if (widgets != nullptr && widgets->client != nullptr && GTK_IS_FIXED(widgets->client))
                break;
            at.x += p->x;
            at.y += p->y;
        }
        return at;
    }

    static void applySize(NativeWindow& window) {
        WindowWidgets* widgets = widgetsOf(&window);
        // A closed drop-down list keeps its own height.
        gtk_widget_set_size_request(widgets->widget, window.width,
                                    window.kind == ControlKind::comboBox ? -1 : window.height);
    }

    static void applyTopLevelGeometry(NativeWindow& window) {
        WindowWidgets* widgets = widgetsOf(&window);
        GtkWindow* top = GTK_WINDOW(widgets->widget);
        if (window.width > 0 && window.height > 0) {
            // The size is the client area's; a menu bar comes on top of it.
            int bar = menuBarHeight(window);
            // The default size counts until the window is first shown, the resize call after that.
            // A client area of 400 by 300 under a 25 pixel menu bar makes 400 by 325.
            gtk_window_set_default_size(top, window.width, window.height + bar);
            gtk_window_resize(top, window.width, window.height + bar);
            // GTK sizes a window that is not resizable by what its content requests and disregards
            // the calls above, so the client area has to request the size.
            if (!gtk_window_get_resizable(top))
                gtk_widget_set_size_request(widgets->client, window.width, window.height);
        }
        // With the default position the window manager chooses the place.
        if (!window.defaultPosition)
            gtk_window_move(top, window.x, window.y);
    }

    // Callers set blocked around this, since each of the range's setters may emit value-changed.
    static void applyTrackbar(NativeWindow& window) {
        WindowWidgets* widgets = widgetsOf(&window);
        GtkRange* range = GTK_RANGE(widgets->widget);
        int minimum = window.rangeMinimum;
        // Keeps the maximum above the minimum: a range of 0 to 0 is shown as 0 to 1.
        int maximum = std::max(window.rangeMaximum, minimum + 1);
        gtk_range_set_range(range, minimum, maximum);
        // The arrow keys move by a useful fraction of a wide range, not by one position.
        int step = std::max(1, (maximum - minimum) / 128);
        // For 0 to 16384 the step is 128 and the page 2048. For 0 to 5 both divisions give 0 and
        // the lower bounds make them 1.
        gtk_range_set_increments(range, step, std::max(step, (maximum - minimum) / 8));
        // Comes after the range, because GTK clamps the value to the range in force at the time.
        gtk_range_set_value(range, window.position);
    }
};

} // namespace

// Only constructs the object; GTK is not touched until open is called.
std::unique_ptr<Display> makeGtkDisplay() {
    return std::make_unique<GtkDisplay>();
}

// The widget still belongs to the display and is destroyed with its window, so callers should look
// it up again instead of keeping it. Null when the window has no widgets.
GtkWidget* gtkWidgetOf(HWND handle) {
    WindowWidgets* widgets = widgetsOf(windowSystem().find(handle));
    return widgets == nullptr ? nullptr : widgets->widget;
}

GtkWidget* gtkMenuBarOf(HWND handle) {
    WindowWidgets* widgets = widgetsOf(windowSystem().find(handle));
    return widgets == nullptr ? nullptr : widgets->menuBar;
}

// Null also for controls that neither hold children nor draw the window's pixels, such as buttons
// and entries.
GtkWidget* gtkClientOf(HWND handle) {
    WindowWidgets* widgets = widgetsOf(windowSystem().find(handle));
    return widgets == nullptr ? nullptr : widgets->client;
}
