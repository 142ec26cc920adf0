// ChoiceCombo: a drop-down list of fixed items that hands the index the user picks to its owner
// through onChange. Selecting from the program (select) reports nothing.
#pragma once

#include "support/string.h"
#include "toolkit/combo_box.h"

#include <functional>
#include <utility>
#include <vector>

class ChoiceCombo : public ComboBox {
public:
    // The items in order and the one selected when the list is made.
    void setItems(std::vector<String> list, int initial) {
        items = std::move(list);
        initialIndex = initial;
    }

    void create() override { createList(items, initialIndex); }
    void changed(int index) override {
        if (onChange)
            onChange(index);
    }

    std::function<void(int index)> onChange;

private:
    std::vector<String> items;
    int initialIndex = 0;
};
