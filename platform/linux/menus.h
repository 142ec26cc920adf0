// Menus: the window system's records behind HMENU, shared by the USER32 functions and the
// displays that show them.
#pragma once

#include "platform/linux/native_window.h"

#include <string>
#include <vector>

struct MenuItem {
    UINT flags = 0; // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED
    UINT_PTR id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};

struct Menu {
    HMENU handle = nullptr;
    bool bar = false;
    std::vector<MenuItem> items;
};

// The menu behind a handle, or null.
Menu* findMenu(HMENU handle);
// The item with that command id in the menu or its submenus, or null.
MenuItem* findMenuItem(HMENU menu, UINT_PTR id);
// The user chose the command id from window's menu bar: WM_COMMAND (menu: high word 0). False
// when the bar has no such item or it is disabled, as a greyed item cannot be chosen.
bool chooseMenuItem(NativeWindow* window, UINT_PTR id);
// Every menu goes (tests start from a clean state).
void resetMenus();
