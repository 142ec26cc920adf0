#include "ui/torvane_window.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/string.h"

#include <algorithm>

namespace {

// A recorded size or position, with the system's "choose for me" value counted as 0. The
// layout also runs before the native windows exist, when texts, buttons and combo boxes have
// not measured themselves yet; those provisional positions stay small and sensible, and are
// redone once everything exists.
int known(int value) {
    return value == WindowTemplate::useDefault ? 0 : value;
}

// The far edge of a recorded span, plus a gap.
int end(int position, int size, int gap = 0) {
    return known(position) + known(size) + gap;
}

// Places window below other with a gap.
void placeBelow(WindowsWindow& window, const WindowTemplate& other, int gap) {
    window.setPosition(other.x(), end(other.y(), other.height(), gap));
}

// Places window to the right of other with a gap.
void placeRightOf(WindowsWindow& window, const WindowTemplate& other, int gap) {
    window.setPosition(end(other.x(), other.width(), gap), other.y());
}

// A slider below other, its label below it and the label's value to the label's right.
void placeSliderBelow(WindowsWindow& slider, WindowsWindow& label, WindowsWindow& value,
                      const WindowTemplate& other, int gap) {
    slider.setSize(TorvaneWindow::sliderWidth, TorvaneWindow::sliderHeight);
    placeBelow(slider, other, gap);
    placeBelow(label, slider, 15);
    placeRightOf(value, label, 0);
}

} // namespace

TorvaneWindow::TorvaneWindow() = default;

void TorvaneWindow::setModel(CGAMatcher* matcherObject, CompositeTable* tableObject,
                             NTSCDecoder* decoderObject) {
    matcher = matcherObject;
    table = tableObject;
    decoder = decoderObject;
    output.setTelevision(table, decoder);
    statistics.table = table;
    statistics.decoder = decoder;
    statistics.gamut = &gamut;
}

void TorvaneWindow::setClass(WindowClass* windowClass) {
    WindowTemplate* children[] = {&output,
                                  &brightnessLabel,
                                  &brightnessSlider,
                                  &autoBrightnessButton,
                                  &brightnessValue,
                                  &saturationLabel,
                                  &saturationSlider,
                                  &autoSaturationButton,
                                  &saturationValue,
                                  &contrastLabel,
                                  &contrastSlider,
                                  &contrastValue,
                                  &autoContrastClipButton,
                                  &autoContrastMonoButton,
                                  &hueLabel,
                                  &hueSlider,
                                  &hueValue,
                                  &blackLevelText,
                                  &whiteLevelText,
                                  &mostSaturatedText,
                                  &clippedText,
                                  &gamut,
                                  &newCGAButton,
                                  &fixPrimariesButton,
                                  &animation,
                                  &matchButton,
                                  &modeCombo,
                                  &backgroundCombo,
                                  &paletteCombo,
                                  &characterHeightCombo,
                                  &horizontalDiffusionLabel,
                                  &horizontalDiffusionSlider,
                                  &horizontalDiffusionValue,
                                  &verticalDiffusionLabel,
                                  &verticalDiffusionSlider,
                                  &verticalDiffusionValue};
    for (WindowTemplate* child : children)
        addChild(child);
    WindowsWindow::setClass(windowClass);
}

void TorvaneWindow::setOwners() {
    brightnessSlider.owner = this;
    autoBrightnessButton.owner = this;
    saturationSlider.owner = this;
    autoSaturationButton.owner = this;
    contrastSlider.owner = this;
    autoContrastClipButton.owner = this;
    autoContrastMonoButton.owner = this;
    hueSlider.owner = this;
    newCGAButton.owner = this;
    fixPrimariesButton.owner = this;
    matchButton.owner = this;
    modeCombo.owner = this;
    backgroundCombo.owner = this;
    paletteCombo.owner = this;
    characterHeightCombo.owner = this;
    horizontalDiffusionSlider.owner = this;
    verticalDiffusionSlider.owner = this;
}

void TorvaneWindow::create() {
    gamut.setAnimation(&animation);

    brightnessLabel.setText(String("Brightness: "));
    saturationLabel.setText(String("Saturation: "));
    contrastLabel.setText(String("Contrast: "));
    hueLabel.setText(String("Hue: "));
    horizontalDiffusionLabel.setText(String("Horizontal diffusion: "));
    verticalDiffusionLabel.setText(String("Vertical diffusion: "));

    setOwners();
    setText(String("Torvane"));
    // No native window yet: this only lays the children out provisionally.
    setSize(640, 480);

    // While the controls are made every slider reports its creation value (saturation and
    // contrast 0). Those reports only store their values: the statistics would run against
    // half-made windows, and a diffusion report must not restart the match from a decoder
    // with no contrast. The decoder gets its defaults below and the match restarts from them.
    isCreating = true;
    statistics.updating = true;
    try {
        WindowsWindow::create();
    } catch (...) {
        isCreating = false;
        statistics.updating = false;
        throw;
    }
    isCreating = false;
    statistics.updating = false;

    sizeSet(0, 0);
    setSize(end(brightnessSlider.x(), brightnessSlider.width(), margin),
            end(gamut.y(), gamut.height(), margin));

    decoder->contrast = 1.0;
    decoder->hue = 0;
    decoder->brightness = 0;
    decoder->saturation = 1.0;
    // The match that runs must start from the settings the window shows.
    if (matcher->matchOn()) {
        Byte burst[4];
        table->burst(burst);
        decoder->calculateBurst(burst);
        matcher->initialise();
        matchButton.setChecked(true);
    }

    updateStatistics();
    updateReadout();
}

void TorvaneWindow::sizeSet(int, int) {
    output.setPosition(margin, margin);
    int column =
        end(std::max(end(output.x(), output.width()), end(gamut.x(), gamut.width())), margin);
    gamut.setPosition(margin, end(output.y(), output.height(), margin));

    brightnessSlider.setSize(sliderWidth, sliderHeight);
    brightnessSlider.setPosition(column, margin);
    placeBelow(brightnessLabel, brightnessSlider, 15);
    placeRightOf(brightnessValue, brightnessLabel, 0);
    placeBelow(autoBrightnessButton, brightnessLabel, 15);

    placeSliderBelow(saturationSlider, saturationLabel, saturationValue, autoBrightnessButton, 30);
    placeBelow(autoSaturationButton, saturationLabel, 15);

    placeSliderBelow(contrastSlider, contrastLabel, contrastValue, autoSaturationButton, 30);
    placeBelow(autoContrastClipButton, contrastLabel, 15);
    placeRightOf(autoContrastMonoButton, autoContrastClipButton, 20);

    placeSliderBelow(hueSlider, hueLabel, hueValue, autoContrastClipButton, 30);

    placeBelow(newCGAButton, hueLabel, 30);
    placeRightOf(fixPrimariesButton, newCGAButton, 20);

    placeBelow(blackLevelText, newCGAButton, 30);
    placeBelow(whiteLevelText, blackLevelText, 0);
    placeBelow(mostSaturatedText, whiteLevelText, 0);
    placeBelow(clippedText, mostSaturatedText, 0);

    placeBelow(matchButton, clippedText, 30);

    placeBelow(modeCombo, matchButton, 15);
    placeRightOf(backgroundCombo, modeCombo, 0);
    placeRightOf(paletteCombo, backgroundCombo, 0);
    placeRightOf(characterHeightCombo, paletteCombo, 0);

    // Measured from the button: a combo box's recorded height includes its opened list.
    placeSliderBelow(horizontalDiffusionSlider, horizontalDiffusionLabel, horizontalDiffusionValue,
                     matchButton, 45);

    placeSliderBelow(verticalDiffusionSlider, verticalDiffusionLabel, verticalDiffusionValue,
                     horizontalDiffusionLabel, 15);
}

Settings TorvaneWindow::settings() const {
    Settings settings;
    settings.matcher = matcher->settings();
    if (matcher->decided()) {
        settings.matcher.match =
            matcher->matchOn() ? MatcherSettings::Match::on : MatcherSettings::Match::off;
    }
    settings.television = televisionSettingsOf(*table, *decoder, statistics);
    return settings;
}

void TorvaneWindow::character(int c) {
    if (c == 27)
        detach();
}

void TorvaneWindow::update() {
    if (!deferring)
        refreshOutput();
}

void TorvaneWindow::refreshOutput() {
    output.updateSignal();
    updateStatistics();
    autoAdjust();
    updateReadout();
    refreshedGeneration = statistics.patternSet.generation();
    statisticsTaken = static_cast<int>(statistics.patternSet.added().size());
}

bool TorvaneWindow::matchFor(std::chrono::steady_clock::duration budget) {
    if (!matcher->isActive())
        return false;
    bool adjusting = statistics.autoBrightness || statistics.autoSaturation ||
                     statistics.autoContrastClip || statistics.autoContrastMono;
    auto start = std::chrono::steady_clock::now();
    int firstRow = matcher->rowsSettled();
    bool restarted = statistics.patternSet.generation() != refreshedGeneration;
    deferring = !adjusting;
    bool more = false;
    try {
        do {
            more = matcher->step();
        } while (more && !adjusting && std::chrono::steady_clock::now() - start < budget);
    } catch (...) {
        deferring = false;
        throw;
    }
    deferring = false;
    if (adjusting)
        return more;
    if (restarted || !more) {
        refreshOutput();
        return more;
    }
    // The steps touched the row groups from the first one they worked on to the one now
    // being tried.
    int endRow = matcher->rowsSettled() + matcher->linesPerRowGroup();
    output.drawRows(firstRow, endRow);
    statisticsTaken = statistics.updateStatisticsFrom(statisticsTaken);
    showStatistics(statisticsReadout(statistics, *decoder));
    output.invalidate();
    gamut.invalidate();
    return more;
}

void TorvaneWindow::showText(TextWindow& window, const String& text) {
    window.setText(text);
    window.fitToText();
}

void TorvaneWindow::showStatistics(const StatisticsReadout& readout) {
    showText(whiteLevelText, readout.whiteLevel);
    showText(blackLevelText, readout.blackLevel);
    showText(mostSaturatedText, readout.mostSaturated);
    showText(clippedText, readout.clipped);
}

void TorvaneWindow::updateReadout() {
    statistics.updating = true;
    try {
        StatisticsReadout readout = statisticsReadout(statistics, *decoder);
        showStatistics(readout);

        output.draw();
        output.invalidate();
        gamut.invalidate();

        showText(hueValue, readout.hue);
        showText(brightnessValue, readout.brightness);
        showText(saturationValue, readout.saturation);
        showText(contrastValue, readout.contrast);

        brightnessSlider.setValue(decoder->brightness);
        saturationSlider.setValue(decoder->saturation);
        contrastSlider.setValue(decoder->contrast);
    } catch (...) {
        statistics.updating = false;
        throw;
    }
    statistics.updating = false;
}

void TorvaneWindow::setContrast(double value) {
    if (statistics.setContrast(value))
        updateReadout();
}

void TorvaneWindow::setAutoContrastMono(bool checked) {
    statistics.setAutoContrastMono(checked);
    if (checked)
        autoContrastClipButton.setChecked(false);
    updateReadout();
}

void TorvaneWindow::setAutoBrightness(bool checked) {
    statistics.setAutoBrightness(checked);
    updateReadout();
}

void TorvaneWindow::showDiffusion(TextWindow& label, double value) {
    showText(label, format("%f", value / 256));
}

void TorvaneWindow::setHorizontalDiffusion(double value) {
    MatcherSettings settings = matcher->settings();
    settings.horizontalDiffusion = static_cast<int>(value);
    matcher->setSettings(settings);
    showDiffusion(horizontalDiffusionValue, value);
    if (!isCreating)
        matcher->initialise();
}

void TorvaneWindow::setVerticalDiffusion(double value) {
    MatcherSettings settings = matcher->settings();
    settings.verticalDiffusion = static_cast<int>(value);
    matcher->setSettings(settings);
    showDiffusion(verticalDiffusionValue, value);
    if (!isCreating)
        matcher->initialise();
}
