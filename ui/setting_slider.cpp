/*
 * Sets the range and any nonzero start before making the trackbar.
 */
#include "ui/setting_slider.h"

void SettingSlider::create() {
    setRange(lowest, highest);
    if (startValue != 0)
        setValue(startValue);
    createTrackbar();
}
