// The seven toggles of the main window: the automatic adjustments, the card and decoder
// switches and "Match". A toggle's state is the native check state, which the system has
// already flipped when clicked is called.
#pragma once

#include "toolkit/toggle_button.h"

class TorvaneWindow;

// The two "Auto" toggles share their caption.
template <class T> class AutoButtonWindowTemplate : public ToggleButton {
public:
    void create() override;
};

// "Auto" beside brightness: keep black and white centred on 128.
template <class T> class AutoBrightnessButtonWindowTemplate : public AutoButtonWindowTemplate<T> {
public:
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "Auto" beside saturation: scale saturation to the most saturated colour.
template <class T> class AutoSaturationButtonWindowTemplate : public AutoButtonWindowTemplate<T> {
public:
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "No clipping": the contrast at which the last colour stops clipping. Excludes "Fix black
// and white".
template <class T> class AutoContrastClipButtonWindowTemplate : public ToggleButton {
public:
    void create() override;
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "Fix black and white": black to white spans 256. Excludes "No clipping".
template <class T> class AutoContrastMonoButtonWindowTemplate : public ToggleButton {
public:
    void create() override;
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "New CGA": the later card's composite output.
template <class T> class NewCGAButtonWindowTemplate : public ToggleButton {
public:
    void create() override;
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "Fix Primaries": the decoder's primaries correction.
template <class T> class FixPrimariesButtonWindowTemplate : public ToggleButton {
public:
    void create() override;
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

// "Match": search the video memory contents, or quantise to the 16 RGBI colours.
template <class T> class MatchModeButtonTemplate : public ToggleButton {
public:
    void create() override;
    void clicked() override;

    TorvaneWindow* owner = nullptr;
};

using AutoBrightnessButtonWindow = AutoBrightnessButtonWindowTemplate<void>;
using AutoSaturationButtonWindow = AutoSaturationButtonWindowTemplate<void>;
using AutoContrastClipButtonWindow = AutoContrastClipButtonWindowTemplate<void>;
using AutoContrastMonoButtonWindow = AutoContrastMonoButtonWindowTemplate<void>;
using NewCGAButtonWindow = NewCGAButtonWindowTemplate<void>;
using FixPrimariesButtonWindow = FixPrimariesButtonWindowTemplate<void>;
using MatchModeButton = MatchModeButtonTemplate<void>;

extern template class AutoButtonWindowTemplate<void>;
extern template class AutoBrightnessButtonWindowTemplate<void>;
extern template class AutoSaturationButtonWindowTemplate<void>;
extern template class AutoContrastClipButtonWindowTemplate<void>;
extern template class AutoContrastMonoButtonWindowTemplate<void>;
extern template class NewCGAButtonWindowTemplate<void>;
extern template class FixPrimariesButtonWindowTemplate<void>;
extern template class MatchModeButtonTemplate<void>;
