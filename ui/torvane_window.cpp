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

} // namespace

TorvaneWindow::TorvaneWindow() {
    connectControls();
}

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
                                  &verticalDiffusionValue,
                                  &searchLabel,
                                  &searchCombo,
                                  &dosViewerButton};
    for (WindowTemplate* child : children)
        addChild(child);
    WindowsWindow::setClass(windowClass);
}

namespace {

// "first" to "last" as decimal items.
std::vector<String> numbers(int first, int last) {
    std::vector<String> items;
    for (int n = first; n <= last; ++n)
        items.push_back(String(Decimal(n)));
    return items;
}

} // namespace

void TorvaneWindow::connectControls() {
    // The television. Saturation and contrast report 0 while they are made and are moved to
    // the decoder's values once the window is complete.
    brightnessSlider.configure(-2, 2);
    brightnessSlider.onChange = [this](double value) {
        if (statistics.setBrightness(value))
            updateReadout();
    };
    saturationSlider.configure(0, 4);
    saturationSlider.onChange = [this](double value) {
        if (statistics.setSaturation(value))
            updateReadout();
    };
    contrastSlider.configure(0, 4);
    contrastSlider.onChange = [this](double value) { setContrast(value); };
    // The program never moves the hue.
    hueSlider.configure(-180, 180);
    hueSlider.onChange = [this](double value) {
        if (statistics.setHue(value))
            updateReadout();
    };

    // The automatic adjustments; the two contrast ones exclude each other.
    autoBrightnessButton.setCaption(String("Auto"));
    autoBrightnessButton.onClick = [this](bool checked) { setAutoBrightness(checked); };
    autoSaturationButton.setCaption(String("Auto"));
    autoSaturationButton.onClick = [this](bool checked) {
        // The adjustment keeps saturation finite when nothing is saturated yet.
        statistics.setAutoSaturation(checked);
        updateReadout();
    };
    autoContrastClipButton.setCaption(String("No clipping"));
    autoContrastClipButton.onClick = [this](bool checked) {
        if (checked)
            autoContrastMonoButton.setChecked(false);
        statistics.setAutoContrastClip(checked);
        updateReadout();
    };
    autoContrastMonoButton.setCaption(String("Fix black and white"));
    autoContrastMonoButton.onClick = [this](bool checked) { setAutoContrastMono(checked); };

    // The card and the decoder.
    newCGAButton.setCaption(String("New CGA"));
    newCGAButton.onClick = [this](bool checked) {
        table->newCGA = checked;
        // The signal rebuilds the table for the card.
        refreshOutput();
    };
    fixPrimariesButton.setCaption(String("Fix Primaries"));
    fixPrimariesButton.onClick = [this](bool checked) {
        statistics.setFixPrimaries(checked);
        updateReadout();
    };

    // The CGA settings.
    matchButton.setCaption(String("Match"));
    matchButton.onClick = [this](bool checked) {
        MatcherSettings settings = matcher->settings();
        settings.match = checked ? MatcherSettings::Match::on : MatcherSettings::Match::off;
        matcher->setSettings(settings);
        matcher->initialise();
        refreshOutput();
    };
    dosViewerButton.setCaption(String("DOS viewer"));
    dosViewerButton.onClick = [this](bool checked) { writeDosOutputs = checked; };
    modeCombo.setItems({String("40 column text"), String("80 column text"), String("1bpp graphics"),
                        String("2bpp graphics"), String("Auto")},
                       2);
    modeCombo.onChange = [this](int index) {
        restartMatch(
            [&](MatcherSettings& s) { s.mode = static_cast<MatcherSettings::Mode>(index); });
    };
    std::vector<String> colours = numbers(0, 15);
    colours.push_back(String("Auto"));
    backgroundCombo.setItems(colours, 15);
    backgroundCombo.onChange = [this](int index) {
        restartMatch([&](MatcherSettings& s) { s.background = index; });
    };
    paletteCombo.setItems(
        {String("2/4/6"), String("10/12/14"), String("3/5/7"), String("11/13/15")}, 3);
    paletteCombo.onChange = [this](int index) {
        restartMatch([&](MatcherSettings& s) { s.palette = index; });
    };
    // The index is the height, "1 doubled" first.
    std::vector<String> heights = numbers(1, 8);
    heights.insert(heights.begin(), String("1 doubled"));
    characterHeightCombo.setItems(heights, 1);
    characterHeightCombo.onChange = [this](int index) {
        restartMatch([&](MatcherSettings& s) { s.characterHeight = index; });
    };

    // The search that settles the rows; the refine search goes on over the whole picture once
    // the last row is settled, and the window shows every pass.
    searchCombo.setItems({String("Greedy"), String("Lookahead"), String("Refine")}, 0);
    searchCombo.onChange = [this](int index) {
        restartMatch(
            [&](MatcherSettings& s) { s.search = static_cast<MatcherSettings::Search>(index); });
    };

    // 0 to 2 in the matcher's fixed point, starting with the whole error passed on.
    horizontalDiffusionSlider.configure(0, MatcherSettings::largestShare,
                                        MatcherSettings::wholeShare);
    horizontalDiffusionSlider.onChange = [this](double value) { setHorizontalDiffusion(value); };
    verticalDiffusionSlider.configure(0, MatcherSettings::largestShare,
                                      MatcherSettings::wholeShare);
    verticalDiffusionSlider.onChange = [this](double value) { setVerticalDiffusion(value); };
}

// With matching off the restart is a new quantisation, which nothing else would show: the
// display is refreshed here. With matching on the display follows the match step by step.
template <class Change> void TorvaneWindow::restartMatch(Change change) {
    MatcherSettings settings = matcher->settings();
    change(settings);
    matcher->setSettings(settings);
    matcher->initialise();
    if (!matcher->matchOn())
        refreshOutput();
}

void TorvaneWindow::create() {
    gamut.setAnimation(&animation);

    brightnessLabel.setText(String("Brightness: "));
    saturationLabel.setText(String("Saturation: "));
    contrastLabel.setText(String("Contrast: "));
    hueLabel.setText(String("Hue: "));
    horizontalDiffusionLabel.setText(String("Horizontal diffusion: "));
    verticalDiffusionLabel.setText(String("Vertical diffusion: "));
    searchLabel.setText(String("Search: "));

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

    for (SettingSlider* slider : {&brightnessSlider, &saturationSlider, &contrastSlider, &hueSlider,
                                  &horizontalDiffusionSlider, &verticalDiffusionSlider})
        slider->setSize(sliderWidth, sliderHeight);
    brightnessSlider.setPosition(column, margin);

    // The control column, top to bottom: each window below or right of one placed before it.
    enum Side { below, rightOf };
    const struct {
        WindowsWindow& window;
        Side side;
        const WindowTemplate& anchor;
        int gap;
    } placements[] = {
        {brightnessLabel, below, brightnessSlider, 15},
        {brightnessValue, rightOf, brightnessLabel, 0},
        {autoBrightnessButton, below, brightnessLabel, 15},

        {saturationSlider, below, autoBrightnessButton, 30},
        {saturationLabel, below, saturationSlider, 15},
        {saturationValue, rightOf, saturationLabel, 0},
        {autoSaturationButton, below, saturationLabel, 15},

        {contrastSlider, below, autoSaturationButton, 30},
        {contrastLabel, below, contrastSlider, 15},
        {contrastValue, rightOf, contrastLabel, 0},
        {autoContrastClipButton, below, contrastLabel, 15},
        {autoContrastMonoButton, rightOf, autoContrastClipButton, 20},

        {hueSlider, below, autoContrastClipButton, 30},
        {hueLabel, below, hueSlider, 15},
        {hueValue, rightOf, hueLabel, 0},

        {newCGAButton, below, hueLabel, 30},
        {fixPrimariesButton, rightOf, newCGAButton, 20},

        {blackLevelText, below, newCGAButton, 30},
        {whiteLevelText, below, blackLevelText, 0},
        {mostSaturatedText, below, whiteLevelText, 0},
        {clippedText, below, mostSaturatedText, 0},

        {matchButton, below, clippedText, 30},
        {dosViewerButton, rightOf, matchButton, 20},
        {modeCombo, below, matchButton, 15},
        {backgroundCombo, rightOf, modeCombo, 0},
        {paletteCombo, rightOf, backgroundCombo, 0},
        {characterHeightCombo, rightOf, paletteCombo, 0},

        // Measured from the button: a combo box's recorded height includes its opened list.
        {horizontalDiffusionSlider, below, matchButton, 45},
        {horizontalDiffusionLabel, below, horizontalDiffusionSlider, 15},
        {horizontalDiffusionValue, rightOf, horizontalDiffusionLabel, 0},
        {verticalDiffusionSlider, below, horizontalDiffusionLabel, 15},
        {verticalDiffusionLabel, below, verticalDiffusionSlider, 15},
        {verticalDiffusionValue, rightOf, verticalDiffusionLabel, 0},
        {searchLabel, below, verticalDiffusionLabel, 19},
        {searchCombo, rightOf, searchLabel, 0},
    };
    for (const auto& place : placements) {
        if (place.side == below)
            placeBelow(place.window, place.anchor, place.gap);
        else
            placeRightOf(place.window, place.anchor, place.gap);
    }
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
