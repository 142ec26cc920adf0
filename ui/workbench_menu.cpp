/*
 * Builds the main window's menu bar and maps keystrokes to the same command ids its entries carry.
 * The bar is made first, and each submenu is attached to it before being filled. The key names
 * after the tabs in the entry texts are display only, so a changed shortcut must be changed both
 * there and in the lookup functions.
 */
#include "ui/workbench_menu.h"

#include "support/encoding.h"
#include "support/exception.h"

namespace {

// The text is UTF-8 here and UTF-16 for the system.
void append(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
    // Separators pass a null text; the empty string stands in for the conversion, and the system
    // still gets null.
    WideString wide(String(text == nullptr ? "" : text));
    if (AppendMenuW(menu, flags, id, text == nullptr ? nullptr : static_cast<LPCWSTR>(wide)) == 0)
        throw lastErrorException(String("Making the menu"));
}

HMENU popup() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        throw lastErrorException(String("Making the menu"));
    return menu;
}

} // namespace

HMENU createWorkbenchMenu(const WorkbenchMenuEntries& entries) {
    HMENU bar = CreateMenu();
    if (bar == nullptr)
        throw lastErrorException(String("Making the menu"));
    try {
        HMENU file = popup();
        // With MF_POPUP the id parameter carries the submenu's handle. Once attached, the submenu
        // is destroyed with the bar, so a later failure needs no separate cleanup for it.
        append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        append(file, MF_STRING, openPictureCommand, "&Open picture...\tCtrl+O");
        append(file, MF_STRING, openRomCommand, "Open character &ROM...");
        append(file, MF_SEPARATOR, 0, nullptr);
        append(file, MF_STRING, saveOutputsCommand, "&Save outputs now\tCtrl+S");
        append(file, MF_STRING, saveOutputsAsCommand, "Save outputs &as...");
        if (entries.exportForDos)
            append(file, MF_STRING, exportForDosCommand, "&Export for DOS...");
        append(file, MF_SEPARATOR, 0, nullptr);
        // The closing separator belongs to this group, so leaving the group out does not put two
        // separators together.
        if (entries.settings) {
            append(file, MF_STRING, loadSettingsCommand, "&Load settings...");
            append(file, MF_STRING, saveSettingsCommand, "Sa&ve settings...");
            append(file, MF_SEPARATOR, 0, nullptr);
        }
        append(file, MF_STRING, copyCommandLineCommand, "&Copy command line\tCtrl+C");
        append(file, MF_SEPARATOR, 0, nullptr);
        append(file, MF_STRING, quitCommand, "&Quit\tCtrl+Q");

        HMENU match = popup();
        append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(match), "&Match");
        append(match, MF_STRING, matchAgainCommand, "Match &again\tF5");
        append(match, MF_STRING, autoRematchCommand, "&Re-match after television changes");

        HMENU view = popup();
        append(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
        append(view, MF_STRING, showInputCommand, "&Input picture\tF6");
        append(view, MF_STRING, zoomCommand, "&Zoom 2x\tF7");
        append(view, MF_STRING, aspectCommand, "&4:3 display aspect\tF8");
    } catch (...) {
        // No window owns the bar yet, so it must be destroyed here; DestroyMenu also takes the
        // attached submenus.
        DestroyMenu(bar);
        throw;
    }
    return bar;
}

UINT commandForCharacter(int c) {
    switch (c) {
    case 27: // Escape
    // Ctrl with a letter types the letter's code less 64: 'Q' is 81, so Ctrl+Q arrives as 17.
    case 'Q' - 64:
        return quitCommand;
    case 'O' - 64:
        return openPictureCommand;
    case 'S' - 64:
        return saveOutputsCommand;
    case 'C' - 64:
        return copyCommandLineCommand;
    }
    return 0;
}

// Takes virtual-key codes, which overlap character codes: VK_F5 is 116, also the character 't', so
// the two lookups must stay separate.
UINT commandForKey(int virtualKey) {
    switch (virtualKey) {
    case VK_F5:
        return matchAgainCommand;
    case VK_F6:
        return showInputCommand;
    case VK_F7:
        return zoomCommand;
    case VK_F8:
        return aspectCommand;
    }
    return 0;
}
