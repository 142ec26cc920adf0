/*
 * Keeps a double value in step with a native trackbar whose thumb has whole-number positions.
 * setValue converts the value to a position, thumbMoved converts back, and both finish by calling
 * valueSet. setClass resets the range, so a subclass sets its own afterwards and before
 * createTrackbar.
 */
#include "toolkit/slider.h"

Slider::Slider() : minimumValue(0), maximumValue(1.0), currentValue(0) {}

void Slider::setClass(WindowClass* windowClass) {
    WindowsWindow::setClass(windowClass);
    setClassName(TRACKBAR_CLASSW);
    setStyle(WS_CHILD | WS_VISIBLE);
    minimumValue = 0;
    currentValue = 0;
    maximumValue = 1.0;
}

void Slider::createTrackbar() {
    WindowsWindow::create();
    SendMessageW(hWnd(), TBM_SETRANGE, TRUE, MAKELONG(0, positions));
    if (hWnd() != nullptr)
        SendMessageW(hWnd(), TBM_SETPOS, TRUE, positionOfValue(currentValue));
    valueSet(currentValue);
}

void Slider::setValue(double value) {
    currentValue = value;
    // Without a native trackbar only the value is stored; createTrackbar places the thumb from it
    // later.
    if (hWnd() != nullptr)
        SendMessageW(hWnd(), TBM_SETPOS, TRUE, positionOfValue(value));
    valueSet(value);
}

void Slider::thumbMoved() {
    int position = static_cast<int>(SendMessageW(hWnd(), TBM_GETPOS, 0, 0));
    currentValue = valueOfPosition(position);
    valueSet(currentValue);
}

int Slider::positionOfValue(double value) const {
    // The added 0.5 makes the truncating cast round to the nearest position: 1.0 in -2 to 2 gives
    // 12288.5, hence 12288.
    double position = (value - minimumValue) * positions / (maximumValue - minimumValue) + 0.5;
    // A value outside the range (or not a number) would not convert to an int; the trackbar
    // would clamp it to its ends anyway.
    if (!(position >= 0))
        return 0;
    if (position >= positions)
        return positions;
    return static_cast<int>(position);
}

double Slider::valueOfPosition(int position) const {
    return (maximumValue - minimumValue) * position * (1.0 / positions) + minimumValue;
}
