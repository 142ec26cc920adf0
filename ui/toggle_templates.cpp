/*
 * Captions the main window's toggles and carries their clicks to the model. A click reads the
 * check state the system has already flipped, stores it in the statistics, the table or the
 * matcher, and then has the owner refresh what is shown. The owner must be set before the first
 * click.
 */
#include "ui/toggle_templates.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "ui/torvane_window.h"

template <class T> void AutoButtonWindowTemplate<T>::create() {
    createToggle(String("Auto"));
}

template <class T> void AutoBrightnessButtonWindowTemplate<T>::clicked() {
    owner->setAutoBrightness(this->checked());
}

template <class T> void AutoSaturationButtonWindowTemplate<T>::clicked() {
    // The adjustment keeps saturation finite when nothing is saturated yet.
    owner->statistics.setAutoSaturation(this->checked());
    // Besides the texts, this redraws the output and moves the sliders to the decoder's values, so
    // an adjusted saturation shows on its slider.
    owner->updateReadout();
}

template <class T> void AutoContrastClipButtonWindowTemplate<T>::create() {
    createToggle(String("No clipping"));
}

template <class T> void AutoContrastClipButtonWindowTemplate<T>::clicked() {
    bool on = checked();
    // Only switching on clears the other contrast toggle; switching off leaves it as it was.
    if (on)
        owner->autoContrastMonoButton.setChecked(false);
    owner->statistics.setAutoContrastClip(on);
    owner->updateReadout();
}

template <class T> void AutoContrastMonoButtonWindowTemplate<T>::create() {
    createToggle(String("Fix black and white"));
}

template <class T> void AutoContrastMonoButtonWindowTemplate<T>::clicked() {
    // The owner clears "No clipping" when this is switched on, then updates the readout.
    owner->setAutoContrastMono(checked());
}

template <class T> void NewCGAButtonWindowTemplate<T>::create() {
    createToggle(String("New CGA"));
}

template <class T> void NewCGAButtonWindowTemplate<T>::clicked() {
    // The flag must be set before the refresh, which reads it when rebuilding the table.
    owner->table->newCGA = checked();
    // The signal rebuilds the table for the card.
    owner->refreshOutput();
}

template <class T> void FixPrimariesButtonWindowTemplate<T>::create() {
    createToggle(String("Fix Primaries"));
}

template <class T> void FixPrimariesButtonWindowTemplate<T>::clicked() {
    owner->statistics.setFixPrimaries(checked());
    owner->updateReadout();
}

template <class T> void MatchModeButtonTemplate<T>::create() {
    createToggle(String("Match"));
}

template <class T> void MatchModeButtonTemplate<T>::clicked() {
    // Starts from the current settings so that mode, palette, diffusion and the rest survive the
    // change.
    MatcherSettings settings = owner->matcher->settings();
    settings.match = checked() ? MatcherSettings::Match::on : MatcherSettings::Match::off;
    owner->matcher->setSettings(settings);
    // The restart comes after the new settings are stored and before the refresh, which then shows
    // the restarted picture.
    owner->matcher->initialise();
    owner->refreshOutput();
}

template class AutoButtonWindowTemplate<void>;
template class AutoBrightnessButtonWindowTemplate<void>;
template class AutoSaturationButtonWindowTemplate<void>;
template class AutoContrastClipButtonWindowTemplate<void>;
template class AutoContrastMonoButtonWindowTemplate<void>;
template class NewCGAButtonWindowTemplate<void>;
template class FixPrimariesButtonWindowTemplate<void>;
template class MatchModeButtonTemplate<void>;
