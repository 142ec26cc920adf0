// ComboBox: a system drop-down list. The window procedure calls changed with the selected index
// whenever the user picks an item; selecting from the program (select) reports nothing.
#pragma once

#include "toolkit/windows_window.h"

#include <initializer_list>

class ComboBox : public WindowsWindow {
public:
    // Height of the control together with its opened list.
    static constexpr int listHeight = 200;

    ComboBox();

    // "ComboBox" with CBS_DROPDOWNLIST and a vertical scroll bar.
    void setClass(WindowClass* windowClass) override;
    // The user selected the item at index (slot 15).
    virtual void changed(int) {}

    // What each combo box's create does: creates the native control, adds the items in
    // order, selects initialIndex (reporting nothing) and sizes the control to the widest
    // item + 20 by listHeight. Items are added with add, so that they are measured.
    template <class Items> void createList(const Items& items, int initialIndex) {
        createEmpty();
        for (const String& item : items)
            add(item);
        select(initialIndex);
        fit();
    }
    void createList(std::initializer_list<String> items, int initialIndex) {
        createList<std::initializer_list<String>>(items, initialIndex);
    }

    // The steps of createList, for lists built item by item.
    // Creates the native control with no items and forgets the widest item.
    void createEmpty();
    // Appends an item and measures it.
    void add(const String& item);
    // Selects an item (CB_SETCURSEL); reports no change.
    void select(int index);
    // Sizes the control to the widest item + 20 by listHeight.
    void fit();

    // The native selection (CB_GETCURSEL), -1 for none.
    int selection();
    int widest() const { return widestItem; }

private:
    int widestItem;
};
