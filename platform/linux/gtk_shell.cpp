// Menu bars, file choosers, the clipboard and file drops on GTK 3. Menu items and drops become
// the messages Windows sends (WM_COMMAND from a menu, WM_DROPFILES).
#include "platform/linux/gtk_shell.h"

#include "platform/linux/dropped_files.h"
#include "platform/linux/menus.h"
#include "platform/linux/window_system.h"
#include "platform/linux/window_widgets.h"

#include <cctype>

namespace {

// Turns the program's menus into GTK menu bars, runs the file chooser, and carries clipboard text
// and dropped files between GTK and the window system. Menu widgets are built in one go from the
// Menu data and thrown away on a change; only the record's menuBar and menuRebuild outlive a
// build. Signal and idle callbacks carry window handles, not pointers, and look the window up when
// they run. Those that pass input to the program set inputDispatched, which ends the display's
// pump.
NativeWindow* windowOf(gpointer handle) {
    return windowSystem().find(static_cast<HWND>(handle));
}

// "&Open picture...\tCtrl+O": the mnemonic becomes GTK's underscore; the part after the tab
// is the shortcut the item shows.
std::string mnemonicLabel(const std::u16string& text, std::string& shortcut) {
    std::u16string label = text;
    size_t tab = label.find(u'\t');
    shortcut.clear();
    if (tab != std::u16string::npos) {
        shortcut = utf8(label.substr(tab + 1));
        label.resize(tab);
    }
    std::u16string converted;
    for (size_t i = 0; i < label.size(); ++i) {
        char16_t c = label[i];
        // A doubled ampersand stands for a literal one: "Save && quit" is shown as "Save & quit".
        // The second is skipped so that it does not become a mnemonic.
        if (c == u'&' && i + 1 < label.size() && label[i + 1] == u'&') {
            converted += u'&';
            ++i;
        } else if (c == u'&') {
            converted += u'_';
        } else if (c == u'_') {
            // GTK would read a single underscore as a mnemonic, so "a_b" is passed as "a__b" and
            // shown as written.
            converted += u"__";
        } else {
            converted += c;
        }
    }
    return utf8(converted);
}

// "Ctrl+Shift+S", "F5", "Esc" as GTK's key and modifiers; false for what it cannot read.
bool parseShortcut(const std::string& text, guint& key, GdkModifierType& modifiers) {
    key = 0;
    modifiers = GdkModifierType(0);
    size_t start = 0;
    // Each part before a '+' must be a modifier, and the last part is the key: "Ctrl+Shift+S"
    // gives the control and shift masks and the key s. The test is <= so that a text ending in '+'
    // takes one more round with an empty key and is refused there.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        std::string part = text.substr(start, plus == std::string::npos ? plus : plus - start);
        if (plus == std::string::npos) {
            // "Esc" is not GDK's name for the key, so it is handled apart. A single character is
            // taken in lower case, since shift is told by its modifier. Longer names such as "F5"
            // go to GDK as they are.
            if (part == "Esc")
                key = GDK_KEY_Escape;
            else if (part.size() == 1)
                key = gdk_unicode_to_keyval(std::tolower(static_cast<unsigned char>(part[0])));
            else
                key = gdk_keyval_from_name(part.c_str());
            // GDK answers a name it does not know with GDK_KEY_VoidSymbol, so zero alone would not
            // catch it.
            return key != 0 && key != GDK_KEY_VoidSymbol;
        }
        if (part == "Ctrl")
            modifiers = GdkModifierType(modifiers | GDK_CONTROL_MASK);
        else if (part == "Shift")
            modifiers = GdkModifierType(modifiers | GDK_SHIFT_MASK);
        else if (part == "Alt")
            modifiers = GdkModifierType(modifiers | GDK_MOD1_MASK);
        else
            return false;
        start = plus + 1;
    }
    return false;
}

// What an item needs when it is chosen. The state of the check mark is the one at build time; it
// stays right because a changed menu gets new items.
struct ItemTarget {
    HWND window;
    UINT_PTR id;
    bool checked;
};

void onItemActivated(GtkMenuItem* item, gpointer data) {
    auto* target = static_cast<ItemTarget*>(data);
    // GTK toggles a check item itself; the program decides, through CheckMenuItem.
    if (GTK_IS_CHECK_MENU_ITEM(item)) {
        // Setting the check mark emits activate again. Without the block this handler would call
        // itself and the command would be sent twice.
        g_signal_handlers_block_by_func(item, reinterpret_cast<gpointer>(onItemActivated), data);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), target->checked);
        g_signal_handlers_unblock_by_func(item, reinterpret_cast<gpointer>(onItemActivated), data);
    }
    if (NativeWindow* window = windowSystem().find(target->window)) {
        chooseMenuItem(window, target->id);
        windowSystem().inputDispatched = true;
    }
}

// Called by GLib when the signal connection goes, which happens at the latest when the item is
// destroyed. The target lives exactly as long as its handler.
void freeTarget(gpointer data, GClosure*) {
    delete static_cast<ItemTarget*>(data);
}

// Calls itself for each popup, so the whole tree is made at once. An unknown menu handle gives an
// empty menu rather than null, so callers can add the result without a check.
GtkWidget* buildMenu(HMENU handle, HWND window, bool bar) {
    GtkWidget* shell = bar ? gtk_menu_bar_new() : gtk_menu_new();
    Menu* menu = findMenu(handle);
    if (menu == nullptr)
        return shell;
    for (const MenuItem& item : menu->items) {
        GtkWidget* widget = nullptr;
        if ((item.flags & MF_SEPARATOR) != 0) {
            widget = gtk_separator_menu_item_new();
        } else {
            std::string shortcut;
            std::string label = mnemonicLabel(item.text, shortcut);
            bool checked = (item.flags & MF_CHECKED) != 0;
            // Only items checked now become check items; the others are plain, so setting a check
            // mark later takes a rebuild. The mark is set before the handler is connected and
            // therefore sends no command.
            widget = checked ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                             : gtk_menu_item_new_with_mnemonic(label.c_str());
            if (checked)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
            guint key = 0;
            GdkModifierType modifiers;
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
            // This only displays the shortcut beside the label; no key is bound here. A text
            // parseShortcut cannot read is left out, and the item works without it.
            if (!shortcut.empty() && GTK_IS_ACCEL_LABEL(child) &&
                parseShortcut(shortcut, key, modifiers))
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, modifiers);
            gtk_widget_set_sensitive(widget, (item.flags & (MF_GRAYED | MF_DISABLED)) == 0);
            // An item that opens a submenu gets no activate handler, so opening it sends no
            // command.
            if (item.popup != nullptr) {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget),
                                          buildMenu(item.popup, window, false));
            } else {
                g_signal_connect_data(widget, "activate", G_CALLBACK(onItemActivated),
                                      new ItemTarget{window, item.id, checked}, freeTarget,
                                      GConnectFlags(0));
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    }
    gtk_widget_show_all(shell);
    return shell;
}

void rebuild(NativeWindow& window) {
    WindowWidgets* widgets = widgetsOf(&window);
    if (widgets == nullptr || widgets->box == nullptr)
        return;
    // The old bar goes first, and the pointer is cleared so that menuBarHeight gives 0 if no new
    // one follows.
    if (widgets->menuBar != nullptr) {
        gtk_widget_destroy(widgets->menuBar);
        widgets->menuBar = nullptr;
    }
    if (window.menu != nullptr) {
        widgets->menuBar = buildMenu(window.menu, window.handle, true);
        gtk_box_pack_start(GTK_BOX(widgets->box), widgets->menuBar, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(widgets->box), widgets->menuBar, 0);
    }
}

gboolean rebuildLater(gpointer handle) {
    NativeWindow* window = windowOf(handle);
    if (WindowWidgets* widgets = widgetsOf(window)) {
        // Cleared before rebuilding: this source ends on return, and its id must neither be
        // removed by forgetMenuBar nor keep showMenuBar from queueing the next rebuild.
        widgets->menuRebuild = 0;
        rebuild(*window);
    }
    return G_SOURCE_REMOVE;
}

void onDragDataReceived(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                        guint, guint time, gpointer handle) {
    std::vector<std::u16string> files;
    gchar** uris = gtk_selection_data_get_uris(data);
    // The list is null when the data held no URIs, and the loop is then skipped. A URI that names
    // no local file gives a null name and is left out; if none remain, deliverDroppedFiles refuses
    // the drop.
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        gchar* name = g_filename_from_uri(*uri, nullptr, nullptr);
        if (name != nullptr) {
            files.push_back(utf16(name));
            g_free(name);
        }
    }
    g_strfreev(uris);
    bool taken = deliverDroppedFiles(windowOf(handle), files);
    if (taken)
        windowSystem().inputDispatched = true;
    gtk_drag_finish(context, taken, FALSE, time);
}

} // namespace

void showMenuBar(NativeWindow& window) {
    WindowWidgets* widgets = widgetsOf(&window);
    if (widgets == nullptr || widgets->box == nullptr)
        return;
    bool hadBar = widgets->menuBar != nullptr;
    // Adding the first bar or taking the bar away changes the window's height, so it is done at
    // once and the size corrected here.
    if (!hadBar || window.menu == nullptr) {
        // Measured before the rebuild, as the old bar is gone afterwards. With a client area 300
        // high, a new bar of 25 makes the window 325, and removing it makes it 300 again.
        int before = menuBarHeight(window);
        rebuild(window);
        // The client area keeps its size: the window grows or shrinks by the bar.
        if (before != menuBarHeight(window) && window.width > 0 && window.height > 0)
            gtk_window_resize(GTK_WINDOW(widgets->widget), window.width,
                              window.height + menuBarHeight(window));
        return;
    }
    // A bar that stays is replaced from the idle loop. The program may change its menu while
    // handling a chosen item, and rebuilding at once would destroy the widget whose signal is
    // still running. Several changes in a row also share one rebuild, since only the first finds
    // menuRebuild at 0.
    if (widgets->menuRebuild == 0)
        widgets->menuRebuild = g_idle_add(rebuildLater, window.handle);
}

int menuBarHeight(NativeWindow& window) {
    WindowWidgets* widgets = widgetsOf(&window);
    if (widgets == nullptr || widgets->menuBar == nullptr)
        return 0;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(widgets->menuBar, &minimum, &natural);
    return natural;
}

void forgetMenuBar(NativeWindow& window) {
    WindowWidgets* widgets = widgetsOf(&window);
    if (widgets != nullptr && widgets->menuRebuild != 0) {
        // The display calls this before it frees the record, so that no rebuild stays queued for a
        // window that is going away.
        g_source_remove(widgets->menuRebuild);
        widgets->menuRebuild = 0;
    }
}

void applyAcceptFiles(NativeWindow& window) {
    WindowWidgets* widgets = widgetsOf(&window);
    if (widgets == nullptr || window.isChild())
        return;
    if ((window.exStyle & WS_EX_ACCEPTFILES) != 0) {
        // No targets are given here; the call below adds the URI list, the one form
        // onDragDataReceived reads.
        gtk_drag_dest_set(widgets->widget, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
        gtk_drag_dest_add_uri_targets(widgets->widget);
        // The handler stays connected when drops are switched off again. Without this check,
        // switching them on a second time would connect it twice and deliver each drop twice.
        if (g_signal_handler_find(widgets->widget, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                  reinterpret_cast<gpointer>(onDragDataReceived), nullptr) == 0)
            g_signal_connect(widgets->widget, "drag-data-received", G_CALLBACK(onDragDataReceived),
                             window.handle);
    } else {
        gtk_drag_dest_unset(widgets->widget);
    }
}

bool runFileDialog(const FileDialogRequest& request, std::u16string& chosen) {
    GtkWindow* parent = nullptr;
    if (WindowWidgets* widgets = widgetsOf(topLevelOf(request.owner));
        widgets != nullptr && GTK_IS_WINDOW(widgets->widget))
        parent = GTK_WINDOW(widgets->widget);
    std::string title = utf8(request.title);
    // A request without a title gets one that fits the action.
    if (title.empty())
        title = request.save ? "Save As" : "Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), parent,
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwritePrompt);
    int index = 0;
    for (const auto& [name, patterns] : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, utf8(name).c_str());
        std::string list = utf8(patterns);
        size_t start = 0;
        // Splits at the semicolons: "*.png;*.jpg" adds two patterns to one filter. Empty pieces,
        // as from a semicolon at the end, are skipped.
        while (start <= list.size()) {
            size_t semicolon = list.find(';', start);
            std::string pattern =
                list.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start);
            if (!pattern.empty()) {
                // Windows matches patterns without regard to case.
                std::string folded;
                // Each letter becomes a set of both its cases, so "*.png" turns into
                // "*.[pP][nN][gG]". Wildcards, dots and digits are copied as they are.
                for (char c : pattern) {
                    if (std::isalpha(static_cast<unsigned char>(c))) {
                        folded += '[';
                        folded += char(std::tolower(static_cast<unsigned char>(c)));
                        folded += char(std::toupper(static_cast<unsigned char>(c)));
                        folded += ']';
                    } else {
                        folded += c;
                    }
                }
                gtk_file_filter_add_pattern(filter, folded.c_str());
            }
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
        gtk_file_chooser_add_filter(chooser, filter);
        // Counts from 0 as the request does. An index outside the list selects none of the filters
        // explicitly.
        if (index++ == request.filterIndex)
            gtk_file_chooser_set_filter(chooser, filter);
    }
    std::string initialName = utf8(request.initialName);
    std::string folder = utf8(request.initialFolder);
    size_t slash = initialName.find_last_of('/');
    // A name with a path is split: "/tmp/a.png" gives the folder "/tmp" and the name "a.png",
    // while "/a.png" keeps "/" as its folder. A folder given in the request wins, but the path is
    // still cut from the name, as GTK wants a bare name there.
    if (slash != std::string::npos) {
        if (folder.empty())
            folder = initialName.substr(0, slash == 0 ? 1 : slash);
        initialName = initialName.substr(slash + 1);
    }
    if (folder.empty()) {
        gchar* current = g_get_current_dir();
        folder = current;
        g_free(current);
    }
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    // Only a save dialog has a field for a name that need not exist yet. When opening, the initial
    // name serves only to find the folder.
    if (request.save && !initialName.empty())
        gtk_file_chooser_set_current_name(chooser, initialName.c_str());
    bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    if (accepted) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        // Even an accepted choice can lack a local file name. That counts as cancelled, and chosen
        // stays as it was.
        accepted = name != nullptr;
        if (name != nullptr) {
            chosen = utf16(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    return accepted;
}

void setGtkClipboardText(std::u16string_view text) {
    std::string converted = utf8(text);
    // GTK copies the text, so the local string may go. The length is in UTF-8 bytes, not
    // characters.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), converted.c_str(),
                           static_cast<gint>(converted.size()));
    // Asks the desktop's clipboard manager to keep the text, so that it can still be pasted after
    // the program ends.
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

bool gtkClipboardText(std::u16string& text) {
    // The text may belong to another program, so GTK runs the main loop until the answer arrives,
    // and other events can be handled before this returns. Null means the clipboard holds no text;
    // the caller's string is then left alone.
    gchar* content = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (content == nullptr)
        return false;
    text = utf16(content);
    g_free(content);
    return true;
}
