// The GTK display on a real X server (run under xvfb-run): widgets are shown at the sizes the
// program records, pictures reach the screen row for row, and a missing display is reported.
#include "platform/linux/gtk_display.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. The last test copies the variables from it for its
// child process.
extern char** environ;

namespace {

// Size of the test picture. At 4 bytes a pixel the rows need no padding, so a row is exactly this
// many DWORDs.
constexpr int pictureWidth = 64;
constexpr int pictureHeight = 48;
// Top-down pixels as 0x00RRGGBB, written by fill, painted by pictureProcedure and compared with
// the screenshots. Changing it does not repaint anything by itself.
std::vector<DWORD> picture(pictureWidth* pictureHeight);
// The drawing control's procedure from before it was replaced; pictureProcedure hands it
// everything except painting.
WNDPROC staticProcedure = nullptr;
// This counter and the two below it are raised by topProcedure. The test sets them to 0 before a
// step whose notifications it counts.
int clicks = 0;
int scrolls = 0;
int selections = 0;

// Gives every pixel its own value, so a flipped, shifted or repeated row shows up. The row goes
// into green and the column into blue, each times 4: (33, 17) becomes base + 0x4484. The largest,
// 188 and 252, do not carry into the next byte, and red is left to tell one fill from another.
void fill(DWORD base) {
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            picture[y * pictureWidth + x] = base + (y << 10) + (x << 2);
}

// Paints as the program's picture windows do: the update rectangle from a top-down buffer,
// source y counted from the bottom.
LRESULT CALLBACK pictureProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return CallWindowProcW(staticProcedure, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    // Begin and end are called even when nothing is drawn, since this pair marks the area as
    // painted; otherwise WM_PAINT would keep coming.
    HDC dc = BeginPaint(window, &paint);
    RECT r = paint.rcPaint;
    // Keeps the copy inside the picture if the window is larger. The rectangle can end up empty,
    // hence the test that follows.
    r.right = std::min<LONG>(r.right, pictureWidth);
    r.bottom = std::min<LONG>(r.bottom, pictureHeight);
    if (r.right > r.left && r.bottom > r.top) {
        BITMAPINFO info{};
        // The negative height declares the rows to be stored top down.
        info.bmiHeader = {
            sizeof info.bmiHeader, pictureWidth, -pictureHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SetDIBitsToDevice(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left,
                          pictureHeight - r.bottom, 0, pictureHeight, picture.data(), &info,
                          DIB_RGB_COLORS);
    }
    EndPaint(window, &paint);
    return 0;
}

// Counts what the controls report to their parent. Every message still goes on to DefWindowProcW,
// which the closing step at the end of the test relies on.
LRESULT CALLBACK topProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        ++clicks;
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE)
        ++selections;
    if (message == WM_HSCROLL)
        ++scrolls;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the message loop until GTK has nothing left to do for a while (bounded).
void settle() {
    // Done after 20 rounds in a row without a message, about 100 ms, or after 400 rounds in all,
    // so a window that never falls quiet cannot hang the test.
    for (int quiet = 0, round = 0; quiet < 20 && round < 400; ++round) {
        MSG message;
        bool busy = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
            busy = true;
        }
        // Any message starts the count again, because handling it may have caused more work.
        quiet = busy ? 0 : quiet + 1;
        g_usleep(5000);
    }
}

// Creates the control with no size; the test sizes it later, once the font is set and the text can
// be measured. A failure is recorded, but the null window is still returned.
HWND control(HWND parent, LPCWSTR className, DWORD style, LPCWSTR text, int x, int y) {
    HWND window =
        CreateWindowExW(0, className, text, style, x, y, 0, 0, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    return window;
}

// The length is counted in UTF-16 units without the terminator, as the call expects.
SIZE extent(HWND window, const char16_t* text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(
        GetDC(window), text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size));
    return size;
}

// Compares the size GTK gave the widget with the size the window calls report. A failed ASSERT
// leaves only this helper, so the calling test goes on to the next control.
void expectShownAsRecorded(HWND window, const char* what) {
    SCOPED_TRACE(what);
    GtkWidget* widget = gtkWidgetOf(window);
    ASSERT_NE(widget, nullptr);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    RECT client;
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(allocation.width, client.right);
    EXPECT_EQ(allocation.height, client.bottom);
}

// The colour on screen at a point of a window's client area.
DWORD screenPixel(GdkPixbuf* shot, int x, int y) {
    // Rows may be padded and pixels may carry alpha, so the step sizes are asked for, not assumed.
    // The result has the layout of the picture buffer, without alpha.
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                      x * gdk_pixbuf_get_n_channels(shot);
    return (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2];
}

// The caller owns the returned pixbuf and releases it with g_object_unref; it can be null, which
// the tests check.
GdkPixbuf* screenshot(HWND window) {
    GtkWidget* widget = gtkWidgetOf(window);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // A widget with a window of its own starts at that window's origin.
    bool own = gtk_widget_get_has_window(widget);
    // A widget without a window draws on its parent's window, so its allocation gives the place to
    // copy from.
    return gdk_pixbuf_get_from_window(gtk_widget_get_window(widget), own ? 0 : allocation.x,
                                      own ? 0 : allocation.y, allocation.width, allocation.height);
}

// One long scenario in which later steps build on the state left by earlier ones: create, size,
// show, compare, repaint in part, click, change values, wait for a timer, close.
TEST(PlatformGtk, WindowsAreShownAtTheirRecordedSizesAndPaintRowForRow) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = topProcedure;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = u"Check Window";
    ATOM atom = RegisterClassW(&windowClass);
    ASSERT_NE(atom, 0);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 500;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    // A negative height asks for a character height, not a cell height.
    EXPECT_LT(metrics.lfMessageFont.lfHeight, 0);

    HWND top = CreateWindowExW(0, MAKEINTATOM(atom), u"Check",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND toggle = control(top, u"Button", 0x50001003, u"Match", 10, 10);
    HWND label = control(top, u"Static", WS_CHILD | WS_VISIBLE, u"Brightness 1.00", 10, 60);
    HWND combo = control(top, u"ComboBox", 0x50200003, u"", 10, 90);
    HWND slider = control(top, TRACKBAR_CLASSW, WS_CHILD | WS_VISIBLE, u"", 10, 140);
    HWND drawing = control(top, u"Static", 0x5000000D, u"", 200, 10);
    // Set before any text is measured, since the control sizes below are worked out from the text.
    for (HWND w : {toggle, label, combo, slider, drawing})
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // Done before the window is shown, so that the first paint already reaches pictureProcedure.
    staticProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(drawing, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pictureProcedure)));

    // Sized as the toolkit sizes them.
    SIZE toggleText = extent(toggle, u"Match");
    EXPECT_GT(toggleText.cx, 0);
    // SWP_NOMOVE makes the call ignore the two zeros, so the control stays where it was created.
    SetWindowPos(toggle, nullptr, 0, 0, toggleText.cx + 20, toggleText.cy + 20, SWP_NOMOVE);
    SIZE labelText = extent(label, u"Brightness 1.00");
    SetWindowPos(label, nullptr, 0, 0, labelText.cx, labelText.cy, SWP_NOMOVE);
    int widest = 0;
    // Adds the items and measures them in one pass; the widest one decides the width of the box.
    for (const char16_t* item : {u"1bpp graphics", u"2bpp graphics", u"40-column text"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        widest = std::max<int>(widest, extent(combo, item).cx);
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The 200 covers the opened list too, which is why the closed box is expected to be lower than
    // that further down.
    SetWindowPos(combo, nullptr, 0, 0, widest + 20, 200, SWP_NOMOVE);
    // Lowest value in the low word, highest in the high word.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 16384));
    SendMessageW(slider, TBM_SETPOS, TRUE, 8192);
    SetWindowPos(slider, nullptr, 0, 0, 301, 24, SWP_NOMOVE);
    SetWindowPos(drawing, nullptr, 0, 0, pictureWidth, pictureHeight, SWP_NOMOVE);
    // The checks below expect the client area to get these 400 by 300 pixels.
    SetWindowPos(top, nullptr, 0, 0, 400, 300, SWP_NOMOVE);
    // Filled before the window is shown, so the first paint has red at 0x40.
    fill(0x400000);
    ShowWindow(top, SW_SHOWNORMAL);
    settle();

    ASSERT_TRUE(gtk_widget_get_mapped(gtkWidgetOf(top)));
    GtkAllocation client;
    gtk_widget_get_allocation(gtkClientOf(top), &client);
    EXPECT_EQ(client.width, 400);
    EXPECT_EQ(client.height, 300);
    expectShownAsRecorded(toggle, "toggle");
    expectShownAsRecorded(label, "label");
    expectShownAsRecorded(combo, "combo box");
    expectShownAsRecorded(slider, "slider");
    expectShownAsRecorded(drawing, "drawing area");
    RECT comboClient;
    GetClientRect(combo, &comboClient);
    EXPECT_EQ(comboClient.right, widest + 20);
    EXPECT_LT(comboClient.bottom, 200); // closed, it shows its own height
    GtkAllocation placed;
    gtk_widget_get_allocation(gtkWidgetOf(drawing), &placed);
    // Both allocations are measured from the same origin, so the difference is the position given
    // when the control was created.
    EXPECT_EQ(placed.x - client.x, 200);
    EXPECT_EQ(placed.y - client.y, 10);
    // The scale rounds to whole positions and shows no value.
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(gtkWidgetOf(slider))), 8192.0);
    EXPECT_FALSE(gtk_scale_get_draw_value(GTK_SCALE(gtkWidgetOf(slider))));

    GdkPixbuf* shot = screenshot(drawing);
    ASSERT_NE(shot, nullptr);
    // The first and last row and column plus a point inside: enough to notice flipped or shifted
    // rows.
    for (int y : {0, 17, 47})
        for (int x : {0, 33, 63})
            EXPECT_EQ(screenPixel(shot, x, y), picture[y * pictureWidth + x]) << x << ", " << y;
    g_object_unref(shot);

    // A partial repaint off the middle shows the new rows there and only there.
    fill(0x800000);
    // Right and bottom are exclusive: columns 8 to 39 and rows 5 to 11.
    RECT part{8, 5, 40, 12};
    InvalidateRect(drawing, &part, FALSE);
    settle();
    shot = screenshot(drawing);
    ASSERT_NE(shot, nullptr);
    for (int y = 0; y < pictureHeight; ++y) {
        // Every row, but only each seventh column. Columns 0, 7 and 42 fall outside the repainted
        // part and 14 to 35 inside, so both sides are checked.
        for (int x = 0; x < pictureWidth; x += 7) {
            bool repainted = x >= 8 && x < 40 && y >= 5 && y < 12;
            DWORD expected = (repainted ? 0x800000u : 0x400000u) + (y << 10) + (x << 2);
            ASSERT_EQ(screenPixel(shot, x, y), expected) << x << ", " << y;
        }
    }
    // The screenshot is released here; the toggle is checked next through its state, not its
    // pixels.
    g_object_unref(shot);

    // A real click on the toggle, through the X server.
    GtkAllocation button;
    gtk_widget_get_allocation(gtkWidgetOf(toggle), &button);
    int originX = 0, originY = 0;
    // The X server wants root coordinates: the window's origin plus the widget's place in it, plus
    // half its size to hit the middle.
    gdk_window_get_origin(gtk_widget_get_window(gtkWidgetOf(top)), &originX, &originY);
    clicks = 0;
    // Needs xdotool on the path. With --sync it waits until the pointer has arrived before it
    // clicks.
    std::string command = "xdotool mousemove --sync " +
                          std::to_string(originX + button.x + button.width / 2) + " " +
                          std::to_string(originY + button.y + button.height / 2) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    settle();
    EXPECT_EQ(clicks, 1);
    // The click has to change the state seen through the window messages and the state of the GTK
    // button alike.
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(gtkWidgetOf(toggle))));

    // The user moving the scale or picking an item is reported; the program's own settings
    // are not.
    scrolls = selections = 0;
    // Set through messages, as the program does it: the widgets must follow, but the parent must
    // hear nothing.
    SendMessageW(slider, TBM_SETPOS, TRUE, 100);
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(gtkWidgetOf(slider))), 100.0);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(gtkWidgetOf(combo))), 2);
    // Neither counter can be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(scrolls + selections, 0);
    // Changing the widget directly goes round the message calls and so stands in for the user.
    // Each change must be reported exactly once, and the messages must return the new value.
    gtk_range_set_value(GTK_RANGE(gtkWidgetOf(slider)), 4000.0);
    gtk_combo_box_set_active(GTK_COMBO_BOX(gtkWidgetOf(combo)), 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 4000);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);

    // GetMessageW waits in GLib until the timer is due.
    ASSERT_EQ(SetTimer(top, 5, 20, nullptr), 5u);
    MSG message{};
    // Other messages may come first, so up to 1000 are dispatched. The loop ends with the timer
    // message still in the variable, ready for the checks below.
    for (int i = 0; i < 1000 && message.message != WM_TIMER; ++i) {
        // 1 is an ordinary message; 0 would mean that the program was told to quit.
        ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
        DispatchMessageW(&message);
    }
    EXPECT_EQ(message.message, UINT(WM_TIMER));
    EXPECT_EQ(message.wParam, 5u);
    KillTimer(top, 5);

    // Closing destroys the window and its children.
    SendMessageW(top, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(drawing));
    // Deleted only now that the controls using it are gone.
    DeleteObject(font);
    // A class can be removed only when no window of it is left, so this also confirms the
    // clean-up.
    EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
}

// Identifier of the last menu item chosen; 0 until one is.
int menuCommand = 0;

LRESULT CALLBACK menuProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Tells menu items from controls: a control's notification carries its window in lParam, and a
    // keyboard accelerator has 1 in the high word.
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0)
        menuCommand = LOWORD(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The menu item of a shell whose label (mnemonics removed) is text, or null.
GtkWidget* menuItem(GtkWidget* shell, const char* text) {
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* i = children; i != nullptr && found == nullptr; i = i->next) {
        GtkWidget* item = GTK_WIDGET(i->data);
        if (!GTK_IS_MENU_ITEM(item) || GTK_IS_SEPARATOR_MENU_ITEM(item))
            continue;
        const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        std::string plain;
        // Drops every underscore, which is how GTK marks the mnemonic: "_File" is compared as
        // "File". A missing label counts as empty text.
        for (const char* c = label; c != nullptr && *c != 0; ++c)
            if (*c != '_')
                plain += *c;
        if (plain == text)
            found = item;
    }
    // Frees only the list; the widgets in it belong to the container.
    g_list_free(children);
    return found;
}

// A menu bar sits above the client area, which keeps its size; its items send WM_COMMAND,
// greyed ones cannot be activated, and checked toggles and clipboard text show as GTK's own.
TEST(PlatformGtk, MenuBarTogglesAndClipboard) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = menuProcedure;
    windowClass.lpszClassName = u"Menu Window";
    ATOM atom = RegisterClassW(&windowClass);
    ASSERT_NE(atom, 0);
    HWND top = CreateWindowExW(0, MAKEINTATOM(atom), u"Menus", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    // The text after the tab is the shortcut. The item is looked up below without it, and the
    // shortcut is checked through the accelerator label.
    AppendMenuW(file, MF_STRING, 11, u"&Open picture...\tCtrl+O");
    AppendMenuW(file, MF_STRING | MF_GRAYED, 12, u"&Export");
    // With MF_POPUP the identifier parameter carries the handle of the submenu.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    ASSERT_TRUE(SetMenu(top, bar));
    HWND toggle = control(top, u"Button", 0x50001003, u"Auto", 10, 10);
    SetWindowPos(toggle, nullptr, 0, 0, 80, 30, SWP_NOMOVE);
    ShowWindow(top, SW_SHOWNORMAL);
    settle();

    GtkAllocation client;
    gtk_widget_get_allocation(gtkClientOf(top), &client);
    EXPECT_EQ(client.width, 400);
    EXPECT_EQ(client.height, 300);
    EXPECT_GT(client.y, 0); // below the bar
    GtkWidget* shell = gtkMenuBarOf(top);
    ASSERT_NE(shell, nullptr);
    GtkWidget* fileItem = menuItem(shell, "File");
    ASSERT_NE(fileItem, nullptr);
    GtkWidget* popup = gtk_menu_item_get_submenu(GTK_MENU_ITEM(fileItem));
    ASSERT_NE(popup, nullptr);
    GtkWidget* open = menuItem(popup, "Open picture...");
    GtkWidget* exportItem = menuItem(popup, "Export");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(exportItem, nullptr);
    // Activates the item without a mouse; the 11 given to AppendMenuW must arrive in
    // menuProcedure.
    gtk_menu_item_activate(GTK_MENU_ITEM(open));
    EXPECT_EQ(menuCommand, 11);
    EXPECT_FALSE(gtk_widget_get_sensitive(exportItem));
    // The shortcut is shown beside the item.
    guint key = 0;
    GdkModifierType modifiers;
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(open))), &key, &modifiers);
    // The lower-case key together with the Control modifier is what "Ctrl+O" has to become.
    EXPECT_EQ(key, static_cast<guint>(GDK_KEY_o));
    EXPECT_EQ(modifiers, GDK_CONTROL_MASK);

    // A checked toggle looks plainly different from an unchecked one (not a faint shade).
    GdkPixbuf* off = screenshot(toggle);
    SendMessageW(toggle, BM_SETCHECK, BST_CHECKED, 0);
    settle();
    GdkPixbuf* on = screenshot(toggle);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    // A point 6 pixels in from the left and half way down the 30-pixel-high button.
    DWORD a = screenPixel(off, 6, 15), b = screenPixel(on, 6, 15);
    // Sum of the three channel differences, 0 to 765. The parts are turned into int first, because
    // a DWORD subtraction would wrap below zero.
    int difference = std::abs(int(a >> 16) - int(b >> 16)) +
                     std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
                     std::abs(int(a & 0xFF) - int(b & 0xFF));
    EXPECT_GT(difference, 200) << difference << " " << std::hex << a << " " << b;
    g_object_unref(off);
    g_object_unref(on);

    // Text placed on the clipboard is GTK's clipboard text.
    ASSERT_TRUE(OpenClipboard(top));
    EmptyClipboard();
    // Seven characters and the terminator.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8 * sizeof(WCHAR));
    auto* text = static_cast<WCHAR*>(GlobalLock(memory));
    std::memcpy(text, u"--hue 2", 8 * sizeof(WCHAR));
    GlobalUnlock(memory);
    // From here on the memory belongs to the clipboard, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    // Waits in GTK's main loop for the text and returns a new string, which the caller frees.
    gchar* copied = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied, "--hue 2");
    g_free(copied);

    DestroyWindow(top);
    DestroyMenu(bar);
    EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
}

// Filled by both procedures below in order of arrival, so a comparison checks the sequence as well
// as the content. Cleared before each step.
std::vector<std::pair<UINT, WPARAM>> editMessages; // (message, wParam) the edit's owner saw
WNDPROC editPrevious = nullptr;

// Records only notifications from controls (lParam is not null), and of those just the code from
// the high word.
LRESULT CALLBACK editParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && lParam != 0)
        editMessages.push_back({WM_COMMAND, HIWORD(wParam)});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Sub-classes the edit as the toolkit does, to see the keys it is given.
LRESULT CALLBACK editSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Written down before being passed on, so a key is recorded whatever the control then does
    // with it.
    if (message == WM_KEYDOWN || message == WM_CHAR)
        editMessages.push_back({message, wParam});
    return CallWindowProcW(editPrevious, window, message, wParam, lParam);
}

// A key pressed in the top level, as the X server would deliver it.
void pressKey(HWND top, guint keyval) {
    GtkWidget* widget = gtkWidgetOf(top);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // Freeing the event also releases its window, so the event needs a reference of its own.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->key.keyval = keyval;
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                    gdk_display_get_default())));
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

// The edit control is a GtkEntry: the program's text shows in it, the user's typing comes back
// as the window's text with EN_CHANGE; Enter and Escape reach the edit's window procedure (and
// no WM_CHAR: the entry types), other keys are the entry's. A double click on a static with
// SS_NOTIFY reaches its parent as STN_DBLCLK.
TEST(PlatformGtk, EditsAndNotifyingStatics) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = editParentProcedure;
    windowClass.lpszClassName = u"Edit Owner";
    ATOM atom = RegisterClassW(&windowClass);
    ASSERT_NE(atom, 0);
    HWND top = CreateWindowExW(0, MAKEINTATOM(atom), u"Edits", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND edit = CreateWindowExW(0, u"Edit", u"1.5", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                120, 24, top, nullptr, nullptr, nullptr);
    HWND value = CreateWindowExW(0, u"Static", u"2.000000", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10,
                                 60, 80, 20, top, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(value, nullptr);
    // Fetched before the new procedure goes in, because editSubclass forwards through it from its
    // very first message.
    editPrevious = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&editSubclass));
    ShowWindow(top, SW_SHOWNORMAL);
    settle();

    GtkWidget* entry = gtkWidgetOf(edit);
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "1.5");
    // The program's direction: text set through the window call must appear in the entry.
    SetWindowTextW(edit, u"-0.25");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "-0.25");

    SetFocus(edit);
    settle();
    // The window's focus widget (with no window manager, the window itself is never active).
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(gtkWidgetOf(top))), entry);
    // Drops whatever setting the text and the focus has reported, so that only the typing counts.
    editMessages.clear();
    gtk_entry_set_text(GTK_ENTRY(entry), "12.345678901234567"); // as the user's typing does
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"12.345678901234567");
    // Replacing "-0.25" as a whole must be reported as one change, not as a deletion and an
    // insertion.
    EXPECT_EQ(editMessages, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, EN_CHANGE}}));

    editMessages.clear();
    pressKey(top, GDK_KEY_Return);
    pressKey(top, GDK_KEY_Escape);
    // The Left key is missing from the expected list below: the entry keeps it for itself.
    pressKey(top, GDK_KEY_Left);
    EXPECT_EQ(editMessages, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_RETURN},
                                                                  {WM_KEYDOWN, VK_ESCAPE}}));

    // A double click on the static: GDK's second press, then its double press.
    editMessages.clear();
    GtkWidget* client = gtkClientOf(top);
    GtkAllocation allocation;
    gtk_widget_get_allocation(client, &allocation);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(client), &originX, &originY);
    // The order in which GDK delivers a double click. The double press comes on top of the second
    // press, so two clicks and one double click are expected.
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE, GDK_BUTTON_PRESS,
                              GDK_2BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gtkWidgetOf(top))));
        event->button.button = 1;
        // 20 across and 70 down in the client area, which lies inside the static at 10, 60 with
        // its 80 by 20 pixels.
        event->button.x_root = originX + allocation.x + 20;
        event->button.y_root = originY + allocation.y + 70;
        event->button.send_event = TRUE;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                        gdk_display_get_default())));
        gtk_widget_event(gtkWidgetOf(top), event);
        gdk_event_free(event);
    }
    EXPECT_EQ(editMessages, (std::vector<std::pair<UINT, WPARAM>>{
                                {WM_COMMAND, STN_CLICKED},
                                {WM_COMMAND, STN_CLICKED},
                                {WM_COMMAND, STN_DBLCLK}}));

    DestroyWindow(top);
    EXPECT_TRUE(UnregisterClassW(MAKEINTATOM(atom), nullptr));
}

// Run in a child process whose DISPLAY names no server.
TEST(PlatformGtk, ChildWithoutDisplay) {
    // Works both as the switch that lets this test run and as the message it has to find.
    const char* expected = std::getenv("TORVANE_EXPECT_NO_DISPLAY");
    if (expected == nullptr)
        GTEST_SKIP() << "only run by MissingDisplayIsReported";
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 500;
    // Reading the metrics must work without a display; only creating a window is expected to fail.
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"Check Window";
    ATOM atom = RegisterClassW(&windowClass);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(CreateWindowExW(0, MAKEINTATOM(atom), u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    // Read straight after the failure, before another call can replace it.
    DWORD code = GetLastError();
    ASSERT_NE(platformErrorText(code), nullptr);
    EXPECT_EQ(std::string(platformErrorText(code)), expected);
    // 0 says that no message box could be shown.
    EXPECT_EQ(MessageBoxW(nullptr, u"x", u"Error", MB_ICONERROR), 0);
}

// Runs this same program again with a changed environment, which leaves the DISPLAY of the running
// process alone.
TEST(PlatformGtk, MissingDisplayIsReported) {
    // A display number with no server behind it.
    int number = 90;
    // Takes the first number from 90 on that has no socket file in X11's folder.
    for (struct stat s; number < 200; ++number)
        if (stat(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), &s) != 0)
            break;
    std::string name = ":" + std::to_string(number);
    std::vector<std::string> variables;
    // Leaves out the display variables, so the child cannot reach a real one. The lengths 8 and 16
    // include the equals sign, so longer names that merely begin alike are kept.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            variables.push_back(*e);
    variables.push_back("DISPLAY=" + name);
    variables.push_back("TORVANE_EXPECT_NO_DISPLAY=Cannot open display \"" + name + "\"");
    std::vector<char*> environment;
    // Holds pointers into the strings of variables, so it is built only once that list is
    // complete: another push_back could move them.
    for (std::string& v : variables)
        environment.push_back(v.data());
    // The list has to end with a null pointer, like the arguments below.
    environment.push_back(nullptr);
    std::string self = "/proc/self/exe";
    // Restricts the child to the one test meant for it.
    std::string filter = "--gtest_filter=PlatformGtk.ChildWithoutDisplay";
    char* arguments[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    // Returns an error number directly, so 0 is success.
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environment.data()),
              0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    // 0 means that the child's checks held. A skipped test also gives 0, so the variable set above
    // has to reach the child.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
