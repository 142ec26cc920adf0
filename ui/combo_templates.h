// The four combo boxes of the main window: the CGA mode, the background (or foreground, or
// border) colour, the palette and the character height. Each stores the index of the chosen
// item in one matcher setting and restarts the match.
#pragma once

#include "toolkit/combo_box.h"

class TorvaneWindow;

// "40 column text", "80 column text", "1bpp graphics", "2bpp graphics", "Auto"; starts at
// "1bpp graphics".
template <class T> class ModeComboTemplate : public ComboBox {
public:
    void create() override;
    void changed(int index) override;

    TorvaneWindow* owner = nullptr;
};

// "0" to "15", then "Auto"; starts at 15.
template <class T> class BackgroundComboTemplate : public ComboBox {
public:
    void create() override;
    void changed(int index) override;

    TorvaneWindow* owner = nullptr;
};

// "2/4/6", "10/12/14", "3/5/7", "11/13/15"; starts at "11/13/15".
template <class T> class PaletteComboTemplate : public ComboBox {
public:
    void create() override;
    void changed(int index) override;

    TorvaneWindow* owner = nullptr;
};

// "1 doubled", then "1" to "8" (the index is the number); starts at "1".
template <class T> class CharacterHeightComboTemplate : public ComboBox {
public:
    void create() override;
    void changed(int index) override;

    TorvaneWindow* owner = nullptr;
};

// "Greedy", "Lookahead", "Refine": the search that settles the rows; starts at "Greedy".
template <class T> class SearchComboTemplate : public ComboBox {
public:
    void create() override;
    void changed(int index) override;

    TorvaneWindow* owner = nullptr;
};

using ModeCombo = ModeComboTemplate<void>;
using BackgroundCombo = BackgroundComboTemplate<void>;
using PaletteCombo = PaletteComboTemplate<void>;
using CharacterHeightCombo = CharacterHeightComboTemplate<void>;
using SearchCombo = SearchComboTemplate<void>;

extern template class ModeComboTemplate<void>;
extern template class BackgroundComboTemplate<void>;
extern template class PaletteComboTemplate<void>;
extern template class CharacterHeightComboTemplate<void>;
extern template class SearchComboTemplate<void>;
