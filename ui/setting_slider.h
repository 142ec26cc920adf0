// SettingSlider: a trackbar over a fixed range that hands every new value to its owner through
// onChange: the user's moves, the report at creation and the program's setValue alike. It knows
// the setting's default, to go back to on request.
#pragma once

#include "toolkit/slider.h"

#include <functional>

class SettingSlider : public Slider {
public:
    // The range, the value the slider starts at and the setting's default (the start unless
    // given).
    void configure(double minimum, double maximum, double start = 0) {
        lowest = minimum;
        highest = maximum;
        startValue = start;
        defaultSetting = start;
    }
    void setDefault(double value) { defaultSetting = value; }
    double defaultValue() const { return defaultSetting; }
    // Moves to the default, reporting it as any other value.
    void resetToDefault() { setValue(defaultSetting); }

    // Sets the range and makes the trackbar. A start other than the trackbar's own 0 is
    // reported here and once more when the trackbar is made.
    void create() override;
    void valueSet(double value) override {
        if (onChange)
            onChange(value);
    }

    std::function<void(double value)> onChange;

private:
    double lowest = 0;
    double highest = 1;
    double startValue = 0;
    double defaultSetting = 0;
};
