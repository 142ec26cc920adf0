#include "ui/torvane_window.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ntsc/television_settings.h"
#include "settings/settings_file.h"
#include "support/encoding.h"
#include "support/exception.h"
#include "support/string.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The id of the status line's timer.
constexpr UINT_PTR statusTimer = 1;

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
                                  &statusLine,
                                  &searchLabel,
                                  &searchCombo,
                                  &dosViewerButton,
                                  &valueEditor};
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
        if (!statistics.setBrightness(value))
            return;
        // The user's own brightness replaces the automatic one, which would otherwise stay
        // shown as on while the slider's value is what the picture uses.
        if (statistics.autoBrightness) {
            statistics.autoBrightness = false;
            autoBrightnessButton.setChecked(false);
        }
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
        initialiseMatch();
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

    // Exact values and defaults.
    TelevisionSettings television;
    brightnessSlider.setDefault(television.brightness);
    saturationSlider.setDefault(television.saturation);
    contrastSlider.setDefault(television.contrast);
    hueSlider.setDefault(television.hue);
    std::vector<ExactSlider> sliders = exactSliders();
    for (int i = 0; i < static_cast<int>(sliders.size()); ++i) {
        sliders[i].value->onDoubleClick = [this, i] { editValue(i); };
        sliders[i].label->onDoubleClick = [this, i] { resetSlider(i); };
    }
    valueEditor.onEnter = [this](const String& text) { takeTypedValue(editing, text); };
    valueEditor.onCancel = [this] { editing = -1; };
}

std::vector<TorvaneWindow::ExactSlider> TorvaneWindow::exactSliders() {
    // The television's values are the decoder's (the automatic adjustments move them), the
    // diffusion shares the matcher's, which keeps whole 256ths of the slider's value.
    auto share = [](int fixedPoint) { return fixedPoint / double(MatcherSettings::wholeShare); };
    return {
        {"Brightness", &brightnessSlider, &brightnessLabel, &brightnessValue, 1,
         [this] { return decoder->brightness; }},
        {"Saturation", &saturationSlider, &saturationLabel, &saturationValue, 1,
         [this] { return decoder->saturation; }},
        {"Contrast", &contrastSlider, &contrastLabel, &contrastValue, 1,
         [this] { return decoder->contrast; }},
        {"Hue", &hueSlider, &hueLabel, &hueValue, 1, [this] { return decoder->hue; }},
        {"Horizontal diffusion", &horizontalDiffusionSlider, &horizontalDiffusionLabel,
         &horizontalDiffusionValue, MatcherSettings::wholeShare,
         [this, share] { return share(matcher->settings().horizontalDiffusion); }},
        {"Vertical diffusion", &verticalDiffusionSlider, &verticalDiffusionLabel,
         &verticalDiffusionValue, MatcherSettings::wholeShare,
         [this, share] { return share(matcher->settings().verticalDiffusion); }},
    };
}

void TorvaneWindow::editValue(int slider) {
    ExactSlider entry = exactSliders().at(slider);
    editing = slider;
    // Over the readout, as wide as a long number and as tall as the slider.
    int width = 110;
    int height = sliderHeight;
    int y = entry.value->y() + (known(entry.value->height()) - height) / 2;
    valueEditor.open(String(shortestNumber(entry.shown())), entry.value->x(), y, width, height);
}

void TorvaneWindow::resetSlider(int slider) {
    if (valueEditor.isOpen())
        valueEditor.close();
    editing = -1;
    exactSliders().at(slider).slider->resetToDefault();
}

void TorvaneWindow::takeTypedValue(int slider, const String& text) {
    if (slider < 0)
        return;
    ExactSlider entry = exactSliders().at(slider);
    std::string typed = text.toStdString();
    size_t first = typed.find_first_not_of(" \t");
    size_t last = typed.find_last_not_of(" \t");
    typed = first == std::string::npos ? std::string() : typed.substr(first, last - first + 1);
    double value = 0;
    auto [rest, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value);
    double lowest = entry.slider->minimum() / entry.unit;
    double highest = entry.slider->maximum() / entry.unit;
    String name(entry.name);
    if (typed.empty() || error != std::errc() || rest != typed.data() + typed.size()) {
        tell(name + String(": \"") + String(typed) +
             String("\" is not a number (Escape keeps the value)"));
        return;
    }
    // Not a number and the infinities fail the range test too.
    if (!(value >= lowest && value <= highest)) {
        tell(name + String(": ") + String(typed) + String(" is not between ") +
             String(shortestNumber(lowest)) + String(" and ") + String(shortestNumber(highest)) +
             String(" (Escape keeps the value)"));
        return;
    }
    valueEditor.close();
    editing = -1;
    // The diffusion shares are whole 256ths, taken as the batch program takes them.
    double sliderValue = entry.unit == 1 ? value : std::trunc(value * entry.unit);
    entry.slider->setValue(sliderValue);
    tell(name + String(" set to ") + String(shortestNumber(entry.shown())));
}

void TorvaneWindow::tell(const String& text) {
    if (commands != nullptr)
        commands->showNote(text);
    else
        setStatus(text);
}

void TorvaneWindow::setView(OutputWindow::Shown shown, int zoom, bool fourThree) {
    output.setView(shown, zoom, fourThree);
    setMenuCheck(showInputCommand, shown == OutputWindow::Shown::input);
    setMenuCheck(zoomCommand, zoom == 2);
    setMenuCheck(aspectCommand, fourThree);
    if (hWnd() != nullptr) {
        fitToContents();
        invalidate();
    }
}

bool TorvaneWindow::viewCommand(UINT command) {
    using Shown = OutputWindow::Shown;
    Shown shown = output.shown();
    int zoom = output.zoom();
    bool fourThree = output.fourThree();
    switch (command) {
    case showInputCommand:
        shown = shown == Shown::input ? Shown::decoded : Shown::input;
        break;
    case zoomCommand:
        zoom = zoom == 2 ? 1 : 2;
        break;
    case aspectCommand:
        fourThree = !fourThree;
        break;
    default:
        return false;
    }
    setView(shown, zoom, fourThree);
    return true;
}

// With matching off the restart is a new quantisation, which nothing else would show: the
// display is refreshed here. With matching on the display follows the match step by step.
template <class Change> void TorvaneWindow::restartMatch(Change change) {
    MatcherSettings settings = matcher->settings();
    change(settings);
    matcher->setSettings(settings);
    initialiseMatch();
    if (!matcher->matchOn())
        refreshOutput();
}

template <class Work> void TorvaneWindow::storingReports(Work work) {
    isCreating = true;
    statistics.updating = true;
    try {
        work();
    } catch (...) {
        isCreating = false;
        statistics.updating = false;
        throw;
    }
    isCreating = false;
    statistics.updating = false;
}

void TorvaneWindow::initialiseMatch() {
    if (matcher->matchOn() && matcher->modeNeedsRom() && commands != nullptr &&
        !commands->romAvailable())
        return;
    matcher->initialise();
    if (commands != nullptr)
        commands->matchRestarted();
}

void TorvaneWindow::rematch() {
    initialiseMatch();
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

    setText(title());
    // No native window yet: this only lays the children out provisionally.
    setSize(640, 480);

    // While the controls are made every slider reports its creation value (saturation and
    // contrast 0). Those reports only store their values: the statistics would run against
    // half-made windows, and a diffusion report must not restart the match from a decoder
    // with no contrast. The decoder gets its defaults below and the match restarts from them.
    storingReports([this] { WindowsWindow::create(); });

    if (commands != nullptr) {
        menu = createWorkbenchMenu(menuEntries);
        if (SetMenu(hWnd(), menu) == 0) {
            DestroyMenu(menu);
            menu = nullptr;
            throw lastErrorException(String("Showing the menu"));
        }
        DragAcceptFiles(hWnd(), TRUE);
        // The status line looks at the match a few times a second, whatever the match does.
        if (SetTimer(hWnd(), statusTimer, 250, nullptr) == 0)
            throw lastErrorException(String("Starting the status timer"));
    }
    fitToContents();

    decoder->contrast = 1.0;
    decoder->hue = 0;
    decoder->brightness = 0;
    decoder->saturation = 1.0;
    // The match that runs must start from the settings the window shows. A text mode without
    // its character ROM waits for one (the program's status line says so).
    if (matcher->matchOn() && (!matcher->modeNeedsRom() || matcher->romLoaded())) {
        Byte burst[4];
        table->burst(burst);
        decoder->calculateBurst(burst);
        matcher->initialise();
        matchButton.setChecked(true);
    }

    updateStatistics();
    updateReadout();
}

String TorvaneWindow::title() const {
    if (pictureName.empty())
        return String("Torvane");
    return String("Torvane - ") + pictureName;
}

void TorvaneWindow::fitToContents() {
    sizeSet(0, 0);
    setSize(contentsWidth(), end(statusLine.y(), statusLine.height(), 10));
}

void TorvaneWindow::showPicture() {
    setText(title());
    fitToContents();
    invalidate();
}

void TorvaneWindow::sizeSet(int, int) {
    // The picture and the gamut side by side on top, the controls in four columns below them
    // and the status line at the foot: the window stays within a 1366 x 768 screen for
    // pictures up to 640 pixels across.
    output.setPosition(margin, margin);
    int gamutHeight = std::clamp(known(output.height()), 240, 480);
    gamut.setPictureSize(gamutHeight * 4 / 3, gamutHeight);
    placeRightOf(gamut, output, margin);
    int top = std::max(end(output.y(), output.height()), end(gamut.y(), gamut.height())) + margin;
    auto column = [](int i) { return margin + i * (sliderWidth + margin); };
    constexpr int gap = 6;    // within a group
    constexpr int group = 10; // between groups

    // 1: brightness and saturation, each with its automatic adjustment beside the readout.
    int below = placeSlider(brightnessSlider, brightnessLabel, brightnessValue,
                            &autoBrightnessButton, column(0), top);
    placeSlider(saturationSlider, saturationLabel, saturationValue, &autoSaturationButton,
                column(0), below + group);

    // 2: contrast with its two adjustments below the readout, hue, the search.
    below = placeSlider(contrastSlider, contrastLabel, contrastValue, nullptr, column(1), top);
    autoContrastClipButton.setPosition(column(1), below + gap);
    placeRightOf(autoContrastMonoButton, autoContrastClipButton, 10);
    below = end(autoContrastClipButton.y(), autoContrastClipButton.height());
    below = placeSlider(hueSlider, hueLabel, hueValue, nullptr, column(1), below + group);
    // The search that settles the rows, its list beside its name.
    int searchRow = below + group;
    searchCombo.setPosition(end(column(1), known(searchLabel.width())), searchRow);
    searchLabel.setPosition(
        column(1), searchRow + (closedHeight(searchCombo) - known(searchLabel.height())) / 2);

    // 3: the statistics, the card and decoder switches with "Match", vertical diffusion.
    blackLevelText.setPosition(column(2), top);
    placeBelow(whiteLevelText, blackLevelText, 0);
    placeBelow(mostSaturatedText, whiteLevelText, 0);
    placeBelow(clippedText, mostSaturatedText, 0);
    placeBelow(newCGAButton, clippedText, 10);
    placeRightOf(fixPrimariesButton, newCGAButton, 10);
    placeRightOf(matchButton, fixPrimariesButton, 10);
    below = end(newCGAButton.y(), newCGAButton.height());
    placeSlider(verticalDiffusionSlider, verticalDiffusionLabel, verticalDiffusionValue, nullptr,
                column(2), below + group);

    // 4: the four CGA settings, two drop-down lists a row so that they fit the column, and
    // horizontal diffusion.
    modeCombo.setPosition(column(3), top);
    placeRightOf(backgroundCombo, modeCombo, gap);
    int comboRow = closedHeight(modeCombo);
    paletteCombo.setPosition(column(3), top + comboRow + gap);
    placeRightOf(characterHeightCombo, paletteCombo, gap);
    below =
        placeSlider(horizontalDiffusionSlider, horizontalDiffusionLabel, horizontalDiffusionValue,
                    nullptr, column(3), top + 2 * comboRow + gap + group);
    // The DOS viewer's files go with the outputs: below the CGA settings they belong to.
    dosViewerButton.setPosition(column(3), below + gap);

    // Across the window's foot, below whichever column ends lower.
    int foot =
        std::max({end(saturationLabel.y(), saturationLabel.height()),
                  end(autoSaturationButton.y(), autoSaturationButton.height()),
                  end(hueLabel.y(), hueLabel.height()), searchRow + closedHeight(searchCombo),
                  end(verticalDiffusionLabel.y(), verticalDiffusionLabel.height()),
                  end(horizontalDiffusionLabel.y(), horizontalDiffusionLabel.height()),
                  end(dosViewerButton.y(), dosViewerButton.height())});
    statusLine.setPosition(margin, foot + group);
}

int TorvaneWindow::placeSlider(WindowsWindow& slider, WindowsWindow& label, WindowsWindow& value,
                               WindowsWindow* button, int x, int y) {
    slider.setSize(sliderWidth, sliderHeight);
    slider.setPosition(x, y);
    int line = end(y, sliderHeight, 4);
    int lineHeight = known(label.height());
    if (button != nullptr) {
        // The adjustment's toggle at the column's right end, the readout centred beside it.
        button->setPosition(x + sliderWidth - known(button->width()), line);
        lineHeight = std::max(lineHeight, known(button->height()));
    }
    label.setPosition(x, line + (lineHeight - known(label.height())) / 2);
    placeRightOf(value, label, 0);
    return line + lineHeight;
}

int TorvaneWindow::closedHeight(ComboBox& combo) {
    // The recorded height includes the opened list; the closed box shows its own.
    RECT client{};
    if (combo.hWnd() != nullptr && GetClientRect(combo.hWnd(), &client) != 0 && client.bottom > 0 &&
        client.bottom < known(combo.height()))
        return client.bottom;
    return 24;
}

int TorvaneWindow::contentsWidth() const {
    int columns = margin + 4 * (sliderWidth + margin);
    return std::max(columns, end(gamut.x(), gamut.width(), margin));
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

void TorvaneWindow::applySettings(const Settings& settings) {
    const MatcherSettings& m = settings.matcher;
    const TelevisionSettings& t = settings.television;
    matcher->setSettings(m);
    applyTelevisionSettings(t, *table, *decoder, statistics);
    // Moving the sliders reports their values as if the user had moved them: while they move,
    // the reports only store what is set here already, and nothing restarts half-way.
    storingReports([&] {
        modeCombo.select(static_cast<int>(m.mode));
        backgroundCombo.select(m.background);
        paletteCombo.select(m.palette);
        characterHeightCombo.select(m.characterHeight);
        searchCombo.select(static_cast<int>(m.search));
        horizontalDiffusionSlider.setValue(m.horizontalDiffusion);
        verticalDiffusionSlider.setValue(m.verticalDiffusion);
        hueSlider.setValue(t.hue);
        brightnessSlider.setValue(t.brightness);
        saturationSlider.setValue(t.saturation);
        contrastSlider.setValue(t.contrast);
        autoBrightnessButton.setChecked(t.autoBrightness);
        autoSaturationButton.setChecked(t.autoSaturation);
        autoContrastClipButton.setChecked(t.autoContrastClip);
        autoContrastMonoButton.setChecked(t.autoContrastMono);
        newCGAButton.setChecked(t.newCGA);
        fixPrimariesButton.setChecked(t.fixPrimaries);
    });
    // The slider reports may have rounded: the settings themselves are what the match uses.
    matcher->setSettings(m);
    applyTelevisionSettings(t, *table, *decoder, statistics);
    showDiffusion(horizontalDiffusionValue, m.horizontalDiffusion);
    showDiffusion(verticalDiffusionValue, m.verticalDiffusion);
    // The signal first: it rebuilds the table for the card, and the match reads the table.
    output.updateSignal();
    initialiseMatch();
    matchButton.setChecked(matcher->matchOn());
    refreshOutput();
}

void TorvaneWindow::character(int c) {
    if (commands == nullptr) {
        if (c == 27)
            detach();
        return;
    }
    if (UINT command = commandForCharacter(c))
        commands->command(command);
}

bool TorvaneWindow::key(int virtualKey, bool up) {
    if (up)
        return false;
    UINT command = commandForKey(virtualKey);
    if (command == 0)
        return false;
    if (viewCommand(command))
        return true;
    if (commands == nullptr)
        return false;
    commands->command(command);
    return true;
}

LRESULT TorvaneWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (commands != nullptr) {
        switch (message) {
        case WM_COMMAND:
            // From the menu: no control, notification 0.
            if (lParam == 0 && HIWORD(wParam) == 0) {
                if (!viewCommand(LOWORD(wParam)))
                    commands->command(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wParam);
            std::vector<String> names;
            UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                UINT length = DragQueryFileW(drop, i, nullptr, 0);
                std::vector<WCHAR> name(length + 1);
                if (DragQueryFileW(drop, i, name.data(), length + 1) == length)
                    names.push_back(String(reinterpret_cast<const WideChar*>(name.data())));
            }
            DragFinish(drop);
            commands->filesDropped(names);
            return 0;
        }
        case WM_CLOSE:
            // The program decides: a running match is not given up at the first request.
            commands->command(quitCommand);
            return 0;
        case WM_TIMER:
            if (wParam == statusTimer) {
                commands->tick();
                return 0;
            }
            break;
        }
    }
    return RootWindow::handleMessage(message, wParam, lParam);
}

void TorvaneWindow::setStatus(const String& text) {
    if (text == statusLine.text())
        return;
    showText(statusLine, text);
}

void TorvaneWindow::setMenuCheck(unsigned int command, bool checked) {
    if (menu != nullptr)
        CheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void TorvaneWindow::update() {
    if (!deferring)
        refreshOutput();
}

void TorvaneWindow::refreshOutput(bool adjust) {
    output.updateSignal();
    updateStatistics();
    if (adjust)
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
    // A long step (a text row group on few processors) stops at the deadline and goes on at
    // the next turn, so that no turn keeps input waiting for a whole step.
    auto deadline = start + budget;
    int firstRow = matcher->rowsSettled();
    bool restarted = statistics.patternSet.generation() != refreshedGeneration;
    deferring = !adjusting;
    bool more = false;
    try {
        do {
            more = matcher->stepUntil(deadline);
        } while (more && !adjusting && std::chrono::steady_clock::now() < deadline);
    } catch (...) {
        deferring = false;
        throw;
    }
    deferring = false;
    // An adjustment follows each step's end, as with a refresh per step: a step cut short only
    // shows what it has drawn so far, under the settings as they are.
    bool stepEnded = !matcher->stepUnderWay();
    if (adjusting && stepEnded)
        return more;
    if (restarted || !more) {
        refreshOutput(!adjusting);
        return more;
    }
    // The steps touched the row groups from the first one they worked on to the one now
    // being tried.
    int endRow = matcher->rowsSettled() + matcher->linesPerRowGroup();
    // And the refine search redraws whole row groups anywhere in the picture.
    std::pair<int, int> refined = matcher->takeRefinedRows();
    if (refined.first < refined.second) {
        firstRow = std::min(firstRow, refined.first);
        endRow = std::max(endRow, refined.second);
    }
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
    ++readoutCount;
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
        initialiseMatch();
}

void TorvaneWindow::setVerticalDiffusion(double value) {
    MatcherSettings settings = matcher->settings();
    settings.verticalDiffusion = static_cast<int>(value);
    matcher->setSettings(settings);
    showDiffusion(verticalDiffusionValue, value);
    if (!isCreating)
        initialiseMatch();
}
