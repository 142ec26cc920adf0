// USER32's menus: records of items and submenus; the display shows a window's menu bar and
// reports what the user chose.
#include "platform/linux/menus.h"

#include "platform/linux/window_system.h"

#include <cerrno>
#include <memory>
#include <unordered_map>

namespace {

// The map is the single owner of the records. They are held through unique_ptr, so a Menu pointer
// stays valid when other menus are added, until its own menu is destroyed.
std::unordered_map<HMENU, std::unique_ptr<Menu>>& menus() {
    static std::unordered_map<HMENU, std::unique_ptr<Menu>> all;
    return all;
}

// Handles are running numbers, not addresses. resetMenus leaves the counter alone, so a stale
// handle finds no record rather than somebody else's menu.
uintptr_t nextMenu = 0x30000;

HMENU makeMenu(bool bar) {
    auto menu = std::make_unique<Menu>();
    menu->handle = reinterpret_cast<HMENU>(nextMenu++);
    menu->bar = bar;
    HMENU handle = menu->handle;
    menus()[handle] = std::move(menu);
    return handle;
}

// For calls that must report a bad handle through GetLastError; findMenu itself leaves errno
// untouched.
Menu* lookUpMenu(HMENU handle) {
    Menu* menu = findMenu(handle);
    if (menu == nullptr)
        errno = EINVAL;
    return menu;
}

// The top levels showing this menu (or a submenu of it) are told it changed.
bool contains(HMENU menu, HMENU wanted) {
    if (menu == wanted)
        return true;
    if (Menu* record = findMenu(menu))
        for (const MenuItem& item : record->items)
            if (item.popup != nullptr && contains(item.popup, wanted))
                return true;
    return false;
}

// A change in a submenu concerns the windows whose bar leads to it, so each window's menu tree is
// searched rather than comparing handles.
void changed(HMENU menu) {
    WindowSystem& system = windowSystem();
    Display* display = system.display();
    if (display == nullptr)
        return;
    for (NativeWindow* window : system.windows())
        if (window->menu != nullptr && contains(window->menu, menu))
            display->menuChanged(*window);
}

// The item an (item, flags) pair names: a command id anywhere below, or a position.
MenuItem* itemOf(HMENU menu, UINT item, UINT flags) {
    // By command is the absence of MF_BYPOSITION, whose opposite flag is zero. Positions count
    // separators and submenus too, from 0, in this menu alone. The pointer returned leads into the
    // items vector, so an append to that menu can invalidate it.
    if ((flags & MF_BYPOSITION) != 0) {
        Menu* record = findMenu(menu);
        if (record == nullptr || item >= record->items.size())
            return nullptr;
        return &record->items[item];
    }
    return findMenuItem(menu, item);
}

void destroy(HMENU handle) {
    auto found = menus().find(handle);
    if (found == menus().end())
        return;
    // The record leaves the map before its submenus are visited, so a popup that is reached twice
    // is destroyed once: the second visit finds no entry and returns.
    std::unique_ptr<Menu> menu = std::move(found->second);
    menus().erase(found);
    for (const MenuItem& item : menu->items)
        if (item.popup != nullptr)
            destroy(item.popup);
}

} // namespace

Menu* findMenu(HMENU handle) {
    auto found = menus().find(handle);
    return found == menus().end() ? nullptr : found->second.get();
}

MenuItem* findMenuItem(HMENU menu, UINT_PTR id) {
    Menu* record = findMenu(menu);
    if (record == nullptr)
        return nullptr;
    // Searches depth first and returns the first match, so with duplicate ids the earlier item
    // wins. An item that opens a submenu does not match itself, and separators are skipped because
    // their id is often 0 and would answer a search for command 0.
    for (MenuItem& item : record->items) {
        if (item.popup != nullptr) {
            if (MenuItem* inner = findMenuItem(item.popup, id))
                return inner;
        } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

bool chooseMenuItem(NativeWindow* window, UINT_PTR id) {
    if (window == nullptr || window->menu == nullptr)
        return false;
    MenuItem* item = findMenuItem(window->menu, id);
    // The flags are read at the moment of choice, so an item greyed since the display last showed
    // the bar is still refused.
    if (item == nullptr || (item->flags & (MF_GRAYED | MF_DISABLED)) != 0)
        return false;
    sendTo(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return true;
}

void resetMenus() {
    menus().clear();
}

HMENU WINAPI CreateMenu() {
    return makeMenu(true);
}

HMENU WINAPI CreatePopupMenu() {
    return makeMenu(false);
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    Menu* record = lookUpMenu(menu);
    if (record == nullptr)
        return FALSE;
    MenuItem item;
    item.flags = flags;
    if ((flags & MF_POPUP) != 0) {
        // With MF_POPUP the id argument carries the submenu's handle. The submenu must already
        // exist, but since the handle is stored rather than its contents, items can be added to it
        // afterwards.
        item.popup = reinterpret_cast<HMENU>(id);
        if (findMenu(item.popup) == nullptr) {
            errno = EINVAL;
            return FALSE;
        }
    } else {
        item.id = id;
    }
    // A separator's text is not read, so the argument may be null there.
    if ((flags & MF_SEPARATOR) == 0)
        item.text = wideText(text);
    record->items.push_back(std::move(item));
    changed(menu);
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
    if (lookUpMenu(menu) == nullptr)
        return FALSE;
    // Windows refer to menus by handle, so those using this one as their bar let go of it before
    // the record disappears.
    for (NativeWindow* window : windowSystem().windows())
        if (window->menu == menu)
            window->menu = nullptr;
    destroy(menu);
    return TRUE;
}

BOOL WINAPI SetMenu(HWND handle, HMENU menu) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return FALSE;
    // A null menu removes the bar and is valid; child windows are refused because the bar belongs
    // to top-level windows.
    if (window->isChild() || (menu != nullptr && lookUpMenu(menu) == nullptr)) {
        errno = EINVAL;
        return FALSE;
    }
    window->menu = menu;
    if (Display* display = windowSystem().display())
        display->menuChanged(*window);
    return TRUE;
}

HMENU WINAPI GetMenu(HWND handle) {
    NativeWindow* window = windowSystem().find(handle);
    return window == nullptr ? nullptr : window->menu;
}

BOOL WINAPI DrawMenuBar(HWND handle) {
    NativeWindow* window = windowSystem().lookUp(handle);
    if (window == nullptr)
        return FALSE;
    if (Display* display = windowSystem().display())
        display->menuChanged(*window);
    return TRUE;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* record = itemOf(menu, item, check);
    if (record == nullptr)
        return static_cast<DWORD>(-1);
    // The old state is kept for the return value and to skip needless redraws: checking an item
    // that is already checked returns MF_CHECKED and tells the display nothing.
    DWORD previous = record->flags & MF_CHECKED;
    record->flags = (record->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    if (previous != (check & MF_CHECKED))
        changed(menu);
    return previous;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* record = itemOf(menu, item, enable);
    // Zero already means that the item was enabled, so a missing item is reported as -1.
    if (record == nullptr)
        return -1;
    constexpr UINT states = MF_GRAYED | MF_DISABLED;
    BOOL previous = static_cast<BOOL>(record->flags & states);
    // MF_ENABLED is zero, so enabling an item amounts to clearing both state bits.
    record->flags = (record->flags & ~states) | (enable & states);
    if (static_cast<UINT>(previous) != (enable & states))
        changed(menu);
    return previous;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* record = itemOf(menu, item, flags);
    if (record == nullptr)
        return static_cast<UINT>(-1);
    return record->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP);
}
