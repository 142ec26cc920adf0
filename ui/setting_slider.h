// SettingSlider: a trackbar over a fixed range that hands every new value to its owner through
// onChange: the user's moves, the report at creation and the program's setValue alike.
#pragma once

#include "toolkit/slider.h"

#include <functional>

class SettingSlider : public Slider {
public:
    // The range, and the value the slider starts at.
    void configure(double minimum, double maximum, double start = 0) {
        lowest = minimum;
        highest = maximum;
        startValue = start;
    }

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
};
