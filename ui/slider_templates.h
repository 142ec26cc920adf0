// The six sliders of the main window: the four television settings and the two error-diffusion
// shares. Each knows its range and what a new value means for the model; the value itself lives
// in the Slider.
#pragma once

#include "toolkit/slider.h"

class TorvaneWindow;

// Brightness, -2 to 2, starting at 0.
template <class T> class BrightnessSliderWindowTemplate : public Slider {
public:
    void create() override;
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

// The saturation and contrast sliders share their range, 0 to 4; they report 0 when made and
// are moved to the decoder's values once the main window is complete.
template <class T> class GainSliderWindowTemplate : public Slider {
public:
    void create() override;
};

// Saturation, 0 to 4.
template <class T> class SaturationSliderWindowTemplate : public GainSliderWindowTemplate<T> {
public:
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

// Contrast, 0 to 4.
template <class T> class ContrastSliderWindowTemplate : public GainSliderWindowTemplate<T> {
public:
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

// Hue in degrees, -180 to 180, starting at 0. The program never moves it.
template <class T> class HueSliderWindowTemplate : public Slider {
public:
    void create() override;
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

// The two diffusion sliders share their range, 0 to 512 (256 = the whole error passed on), and
// start at 256.
template <class T> class DiffusionSliderWindowTemplate : public Slider {
public:
    void create() override;
};

template <class T>
class DiffusionHorizontalSliderWindowTemplate : public DiffusionSliderWindowTemplate<T> {
public:
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

template <class T>
class DiffusionVerticalSliderWindowTemplate : public DiffusionSliderWindowTemplate<T> {
public:
    void valueSet(double value) override;

    TorvaneWindow* owner = nullptr;
};

using BrightnessSliderWindow = BrightnessSliderWindowTemplate<void>;
using SaturationSliderWindow = SaturationSliderWindowTemplate<void>;
using ContrastSliderWindow = ContrastSliderWindowTemplate<void>;
using HueSliderWindow = HueSliderWindowTemplate<void>;
using DiffusionHorizontalSliderWindow = DiffusionHorizontalSliderWindowTemplate<void>;
using DiffusionVerticalSliderWindow = DiffusionVerticalSliderWindowTemplate<void>;

extern template class BrightnessSliderWindowTemplate<void>;
extern template class GainSliderWindowTemplate<void>;
extern template class SaturationSliderWindowTemplate<void>;
extern template class ContrastSliderWindowTemplate<void>;
extern template class HueSliderWindowTemplate<void>;
extern template class DiffusionSliderWindowTemplate<void>;
extern template class DiffusionHorizontalSliderWindowTemplate<void>;
extern template class DiffusionVerticalSliderWindowTemplate<void>;
