// Slider: a horizontal system trackbar for a continuous value between minimum and maximum.
// The native thumb runs over the positions 0 to 16384, mapped linearly onto the range; the
// value lives here, the thumb in the native control.
#pragma once

#include "toolkit/windows_window.h"

class Slider : public WindowsWindow {
public:
    static constexpr int positions = 16384;

    Slider();

    // "msctls_trackbar32"; range 0 to 1, value 0.
    void setClass(WindowClass* windowClass) override;
    // The value changed (slot 15): from the user's thumb, at creation and through setValue.
    virtual void valueSet(double) {}

    // What each slider's create does after setting the range: creates the native trackbar
    // with positions 0 to 16384, puts the thumb at the value and reports the value once.
    void createTrackbar();
    // Moves the thumb (when the native trackbar exists) and reports the value.
    void setValue(double value);
    // The range; maximum must be greater than minimum.
    void setRange(double minimum, double maximum) {
        minimumValue = minimum;
        maximumValue = maximum;
    }
    // Called by the window procedure on every WM_HSCROLL from the trackbar: reads the thumb,
    // stores its value and reports it.
    void thumbMoved();

    double value() const { return currentValue; }
    double minimum() const { return minimumValue; }
    double maximum() const { return maximumValue; }

    // The thumb position nearest to value (ties round up).
    int positionOfValue(double value) const;
    // The value of a thumb position, without rounding.
    double valueOfPosition(int position) const;

private:
    double minimumValue;
    double maximumValue;
    double currentValue;
};
