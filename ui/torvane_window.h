// TorvaneWindow: the program's one top-level window, "Torvane" and the picture's name, with a
// menu bar. It shows the decoded composite picture beside the rotating colour gamut and, below
// them, four columns of controls: the four television sliders with their readouts and automatic
// adjustments, the card and decoder switches, the four statistics lines, "Match", the four CGA
// settings and the two diffusion sliders; a status line at its foot, and a box, hidden until
// wanted, for typing a slider's exact value. It owns every child as a
// member, lays them out from their own sizes, holds the colour statistics and reports the matcher's
// progress (MatchObserver).
//
// Life cycle: constructed -> setModel (the driver) -> setClass (children listed) -> create
// (native windows, initial values, window fitted, statistics shown) -> shown by the message
// loop -> closed (native windows destroyed, or children detached by Escape).
#pragma once

#include "model/match_observer.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/statistics_readout.h"
#include "settings/settings.h"
#include "toolkit/animated_window.h"
#include "toolkit/edit_box.h"
#include "toolkit/root_window.h"
#include "toolkit/text_window.h"
#include "ui/choice_combo.h"
#include "ui/gamut_window.h"
#include "ui/output_window.h"
#include "ui/setting_slider.h"
#include "ui/setting_toggle.h"
#include "ui/workbench_commands.h"
#include "ui/workbench_menu.h"

#include <chrono>
#include <functional>
#include <vector>

class CGAMatcher;
class CompositeTable;
class NTSCDecoder;

class TorvaneWindow : public RootWindow, public MatchObserver {
public:
    // Space around and between the two displays and the control column.
    static constexpr int margin = 20;
    // Every slider's size.
    static constexpr int sliderWidth = 301;
    static constexpr int sliderHeight = 24;

    TorvaneWindow();

    // The model objects the controls act on (not owned); set by the driver before setClass.
    // The table and the decoder also go to the output window and the statistics.
    void setModel(CGAMatcher* matcher, CompositeTable* table, NTSCDecoder* decoder);

    // Lists the children (in creation and stacking order), then classes them all.
    void setClass(WindowClass* windowClass) override;
    // Makes the native windows, applies the controls' initial values, fits the client area to
    // the control column and the gamut window, and shows the statistics.
    void create() override;
    // The layout: every position follows from the children's own sizes; the arguments are not
    // used and no size is recorded for this window.
    void sizeSet(int width, int height) override;
    // Escape ends the interactive phase: the children are detached, which posts the quit
    // message. With a program around the window (commands) the program decides instead, and
    // the menu's other keys go to it too; the controls pass these keys on to the window.
    void character(int c) override;
    bool key(int key, bool up) override;
    // The menu's commands, dropped files, closing and the status timer go to the program.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The line at the window's foot that tells how the match stands.
    void setStatus(const String& text);
    const String& status() const { return statusLine.text(); }
    // Shows a menu entry's check mark.
    void setMenuCheck(unsigned int command, bool checked);
    // Starts the match again from the current settings (with matching off, the conversion),
    // unless a text mode needs the character ROM and it cannot be read: the program's status
    // line then says so.
    void rematch();
    // After another picture was handed to the output window: the title and the layout follow
    // its size.
    void showPicture();
    // Counts the readouts shown: a new count means the decoded picture changed.
    long readouts() const { return readoutCount; }

    // MatchObserver: the pattern set the matcher fills, and the refresh after each step (none
    // while matchFor runs steps: it refreshes once after them).
    PatternSet& patternSet() override { return statistics.patternSet; }
    void update() override;

    // One idle turn of the match: steps until the budget is spent or the match ends (a step
    // still running at the deadline stops between two positions and goes on at the next turn),
    // then one refresh for what they changed: the rows they touched re-sounded and re-decoded,
    // the pattern set's new elements taken into the statistics. A restarted or finished match,
    // or any automatic adjustment (which may move every colour after each step), gets the full
    // refresh of every step instead, so that the end state is that of a refresh per step.
    // Returns whether work remains.
    bool matchFor(std::chrono::steady_clock::duration budget);

    // The statistics operations the controls call.
    void updateStatistics() { statistics.updateStatistics(); }
    void autoAdjust() { statistics.autoAdjust(); }
    void autoContrastClipSearch() { statistics.autoContrastClipSearch(); }
    // Shows the statistics and the settings, redraws both displays and moves the brightness,
    // saturation and contrast sliders to the decoder's values.
    void updateReadout();
    void setContrast(double value);
    void setAutoContrastMono(bool checked);
    void setAutoBrightness(bool checked);
    void setHorizontalDiffusion(double value);
    void setVerticalDiffusion(double value);
    // After the CGA data or the card changed: the signal, the statistics with the enabled
    // adjustments, and the readouts.
    // adjust: with the automatic adjustments.
    void refreshOutput(bool adjust = true);

    // What the window shows now as one value: the matcher's settings with the decision whether
    // to match taken, and the television's as the table, the decoder and the statistics hold
    // them (the automatic adjustments move the decoder's controls).
    Settings settings() const;
    // Shows settings in every control, gives them to the matcher and the television, and
    // starts the match again under them (as rematch: a text mode waits for its character ROM).
    void applySettings(const Settings& settings);

    // Exact values: double-clicking a slider's readout opens a box holding its value in the
    // shortest form that reads back as the same number; Enter sets what was typed (a number
    // outside the slider's range, or no number, is refused with a note and the box stays
    // open), Escape or a click elsewhere leaves the value as it was. Double-clicking the
    // slider's name sets its default. The sliders by number: 0 brightness, 1 saturation,
    // 2 contrast, 3 hue, 4 horizontal diffusion, 5 vertical diffusion.
    void editValue(int slider);
    void resetSlider(int slider);
    // The slider whose value the box is open for, or -1.
    int editedSlider() const { return valueEditor.isOpen() ? editing : -1; }

    // The view: the decoded picture or the input fitted to it, at 1x or 2x, with lines
    // doubled or at the 4:3 shape of the television's screen. The window follows the size.
    void setView(OutputWindow::Shown shown, int zoom, bool fourThree);

    // True while create makes the native windows: the sliders' creation reports then only
    // store their values, and the diffusion reports do not restart the match.
    bool creating() const { return isCreating; }

    // Children, in declaration (construction) order.
    AnimatedWindow animation;
    OutputWindow output;
    TextWindow brightnessLabel;
    SettingSlider brightnessSlider;
    SettingToggle autoBrightnessButton;
    TextWindow brightnessValue;
    TextWindow saturationLabel;
    SettingSlider saturationSlider;
    SettingToggle autoSaturationButton;
    TextWindow saturationValue;
    TextWindow contrastLabel;
    SettingSlider contrastSlider;
    TextWindow contrastValue;
    SettingToggle autoContrastClipButton;
    SettingToggle autoContrastMonoButton;
    TextWindow hueLabel;
    SettingSlider hueSlider;
    TextWindow hueValue;
    TextWindow blackLevelText;
    TextWindow whiteLevelText;
    TextWindow mostSaturatedText;
    TextWindow clippedText;
    GamutWindow gamut;
    SettingToggle newCGAButton;
    SettingToggle fixPrimariesButton;
    SettingToggle matchButton;
    SettingToggle dosViewerButton;
    ChoiceCombo modeCombo;
    ChoiceCombo backgroundCombo;
    ChoiceCombo paletteCombo;
    ChoiceCombo characterHeightCombo;
    TextWindow horizontalDiffusionLabel;
    SettingSlider horizontalDiffusionSlider;
    TextWindow horizontalDiffusionValue;
    TextWindow verticalDiffusionLabel;
    SettingSlider verticalDiffusionSlider;
    TextWindow verticalDiffusionValue;
    TextWindow searchLabel;
    ChoiceCombo searchCombo;
    TextWindow statusLine;
    EditBox valueEditor;

    // The program around the window (not owned); none in tests of the window alone.
    WorkbenchCommands* commands = nullptr;
    // Which menu entries exist; set before create.
    WorkbenchMenuEntries menuEntries;
    // The picture's file name, shown in the title (none: "Torvane" alone).
    String pictureName;

    // The model (not owned), then the statistics with the automatic adjustments' flags.
    CGAMatcher* matcher = nullptr;
    CompositeTable* table = nullptr;
    NTSCDecoder* decoder = nullptr;
    ColourStatistics statistics;
    // "DOS viewer": the outputs written when the window closes include the DOS viewer and the
    // BSAVE image.
    bool writeDosOutputs = false;

private:
    // A slider that takes typed values: its name for notes, its controls, the factor from the
    // units shown to the slider's (256 for the diffusion shares) and how a value is set.
    struct ExactSlider {
        const char* name;
        SettingSlider* slider;
        TextWindow* label;
        TextWindow* value;
        double unit;
        std::function<double()> shown;
    };
    std::vector<ExactSlider> exactSliders();
    // The text typed for slider: set it, or say in the status line why not.
    void takeTypedValue(int slider, const String& text);
    // A note for the user: in the program's status line, or the window's own without one.
    void tell(const String& text);
    // A view command from the menu or its key; false for other commands.
    bool viewCommand(UINT command);

    // Gives every control its range, caption or items and what it does when used.
    void connectControls();
    // A CGA setting changed: the matcher restarts from the top under the new settings.
    template <class Change> void restartMatch(Change change);
    // Runs work with the controls' reports only storing their values (as while the window is
    // made): no statistics, no restarted match.
    template <class Work> void storingReports(Work work);
    // The "%f" readout of a diffusion share (256 = 1.0) in its label.
    static void showDiffusion(TextWindow& label, double value);
    static void showText(TextWindow& window, const String& text);
    // The four statistics lines only.
    void showStatistics(const StatisticsReadout& readout);
    // The matcher's initialise, unless the ROM it needs is missing; tells the program.
    void initialiseMatch();
    String title() const;
    // Lays the children out and fits the client area around them.
    void fitToContents();
    // A slider at (x, y), its readout below it (with the toggle of its automatic adjustment,
    // if any, at the column's end); returns the bottom of the readout's line.
    int placeSlider(WindowsWindow& slider, WindowsWindow& label, WindowsWindow& value,
                    WindowsWindow* button, int x, int y);
    static int closedHeight(ComboBox& combo);
    int contentsWidth() const;

    bool isCreating = false;
    bool deferring = false;       // matchFor is running steps
    int refreshedGeneration = -1; // the pattern set's generation at the last refresh
    int statisticsTaken = 0;      // elements of its added() the statistics hold
    HMENU menu = nullptr;
    long readoutCount = 0;
    int editing = -1; // the slider valueEditor was opened for
};
