/*
 * Gives the main window's sliders their ranges and passes each new value to the model through the
 * owner. Making a trackbar already reports a value, so owner must be set before create runs.
 * Television values go to the statistics and then refresh the readout, while diffusion values go
 * to the matcher's settings.
 */
#include "ui/slider_templates.h"

#include "ui/torvane_window.h"

template <class T> void BrightnessSliderWindowTemplate<T>::create() {
    setRange(-2, 2);
    createTrackbar();
}

template <class T> void BrightnessSliderWindowTemplate<T>::valueSet(double value) {
    // A false result ends here, leaving the automatic adjustment and the readout alone.
    if (!owner->statistics.setBrightness(value))
        return;
    // The user's own brightness replaces the automatic one, which would otherwise stay shown
    // as on while the slider's value is what the picture uses.
    if (owner->statistics.autoBrightness) {
        owner->statistics.autoBrightness = false;
        owner->autoBrightnessButton.setChecked(false);
    }
    owner->updateReadout();
}

template <class T> void GainSliderWindowTemplate<T>::create() {
    this->setRange(0, 4);
    this->createTrackbar();
}

template <class T> void SaturationSliderWindowTemplate<T>::valueSet(double value) {
    if (owner->statistics.setSaturation(value))
        owner->updateReadout();
}

template <class T> void ContrastSliderWindowTemplate<T>::valueSet(double value) {
    // The owner makes the same check as the other television sliders before it refreshes the
    // readout.
    owner->setContrast(value);
}

template <class T> void HueSliderWindowTemplate<T>::create() {
    setRange(-180, 180);
    createTrackbar();
}

template <class T> void HueSliderWindowTemplate<T>::valueSet(double value) {
    if (owner->statistics.setHue(value))
        owner->updateReadout();
}

template <class T> void DiffusionSliderWindowTemplate<T>::create() {
    this->setRange(0, 512);
    // Reports 256 here and once more when the trackbar is made.
    this->setValue(256);
    this->createTrackbar();
}

template <class T> void DiffusionHorizontalSliderWindowTemplate<T>::valueSet(double value) {
    // The owner stores the value as a whole number, shows it divided by 256 (384 reads 1.500000)
    // and restarts the match, except while controls are being created.
    owner->setHorizontalDiffusion(value);
}

template <class T> void DiffusionVerticalSliderWindowTemplate<T>::valueSet(double value) {
    owner->setVerticalDiffusion(value);
}

// The header declares these instantiations extern and the member bodies are only here, so without
// this list their users would not link.
template class BrightnessSliderWindowTemplate<void>;
template class GainSliderWindowTemplate<void>;
template class SaturationSliderWindowTemplate<void>;
template class ContrastSliderWindowTemplate<void>;
template class HueSliderWindowTemplate<void>;
template class DiffusionSliderWindowTemplate<void>;
template class DiffusionHorizontalSliderWindowTemplate<void>;
template class DiffusionVerticalSliderWindowTemplate<void>;
