/*
 * Fills the main window's combo boxes and turns a pick into a new match. A change arrives as an
 * item index, is stored in one field of the matcher settings and goes through restart. The index
 * is stored as it is, so the order of the items is part of the meaning of the settings. The owner
 * must be set before a change arrives, since it is dereferenced then.
 */
#include "ui/combo_templates.h"

#include "model/cga_matcher.h"
#include "support/string.h"
#include "ui/torvane_window.h"

#include <vector>

namespace {

// Every combo box change restarts the match from the top. With matching off that is a new
// quantisation, which nothing else would show: refresh the display here. With matching on the
// display follows the match step by step.
template <class Change> void restart(TorvaneWindow& owner, Change change) {
    // Works on a copy and writes it back before initialise, so that the new match starts from the
    // changed value and the other settings are kept.
    MatcherSettings settings = owner.matcher->settings();
    change(settings);
    owner.matcher->setSettings(settings);
    owner.matcher->initialise();
    if (!owner.matcher->matchOn())
        owner.refreshOutput();
}

} // namespace

template <class T> void ModeComboTemplate<T>::create() {
    createList({String("40 column text"), String("80 column text"), String("1bpp graphics"),
                String("2bpp graphics"), String("Auto")},
               2);
}

template <class T> void ModeComboTemplate<T>::changed(int index) {
    // The cast ties the item order to the values of MatcherSettings::Mode; reorder both together.
    restart(*owner,
            [&](MatcherSettings& s) { s.mode = static_cast<MatcherSettings::Mode>(index); });
}

template <class T> void BackgroundComboTemplate<T>::create() {
    std::vector<String> items;
    for (int colour = 0; colour < 16; ++colour)
        items.push_back(String(Decimal(colour)));
    // Lands at index 16, just after the colours, which sit at their own numbers.
    items.push_back(String("Auto"));
    createList(items, 15);
}

template <class T> void BackgroundComboTemplate<T>::changed(int index) {
    restart(*owner, [&](MatcherSettings& s) { s.background = index; });
}

template <class T> void PaletteComboTemplate<T>::create() {
    createList({String("2/4/6"), String("10/12/14"), String("3/5/7"), String("11/13/15")}, 3);
}

template <class T> void PaletteComboTemplate<T>::changed(int index) {
    restart(*owner, [&](MatcherSettings& s) { s.palette = index; });
}

template <class T> void CharacterHeightComboTemplate<T>::create() {
    std::vector<String> items;
    // Takes index 0, so that heights 1 to 8 fall on indices 1 to 8.
    items.push_back(String("1 doubled"));
    for (int height = 1; height <= 8; ++height)
        items.push_back(String(Decimal(height)));
    createList(items, 1);
}

template <class T> void CharacterHeightComboTemplate<T>::changed(int index) {
    restart(*owner, [&](MatcherSettings& s) { s.characterHeight = index; });
}

// The member definitions live in this file, so other files need these instantiations to link.
template class ModeComboTemplate<void>;
template class BackgroundComboTemplate<void>;
template class PaletteComboTemplate<void>;
template class CharacterHeightComboTemplate<void>;
