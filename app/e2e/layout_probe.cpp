// Prints where the main window puts its controls, for the end-to-end tests that click them.
//
//     torvane_layout_probe PICTURE.png
//
// Sets the window up as torvane does (same picture, hence the same output window size) on the
// same display, so that the text measurements, and with them every position, are the ones the
// running program uses. One line per window: its name, then x, y, width and height in the main
// window's client area, shifted down by the menu bar above it (so: in the X window's
// coordinates); the first line, "client", is the client area itself. Nothing is shown.
#include "app/driver/conversion_driver.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "platform/linux/gtk_display.h"
#include "support/exception.h"
#include "toolkit/window_class.h"
#include "ui/torvane_window.h"

#include <cstdio>

namespace {

int menuBarHeight = 0;

void print(const char* name, const WindowTemplate& window) {
    std::printf("%s %d %d %d %d\n", name, window.x(), window.y() + menuBarHeight, window.width(),
                window.height());
}

// The program's side of the window, doing nothing: the window then has its menu bar, as in
// the program.
class NoCommands : public WorkbenchCommands {
public:
    void command(unsigned int) override {}
    void filesDropped(const std::vector<String>&) override {}
    bool romAvailable() override { return true; }
    void matchRestarted() override {}
    void tick() override {}
    void showNote(const String&) override {}
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE.png\n", argv[0]);
        return 2;
    }
    try {
        WindowClass windowClass;
        windowClass.createMessageFont();
        windowClass.registerClass(GetModuleHandleW(nullptr));
        CompositeTable table;
        NTSCDecoder decoder;
        setUpTelevision(table, decoder);
        CGAMatcher matcher;
        TorvaneWindow window;
        NoCommands commands;
        window.commands = &commands;
        Bitmap<Vector3<Byte>> picture = loadPicture(String(argv[1]));
        startConversion(matcher, table, decoder, window, picture, RomLoading::whenModeNeedsIt);
        window.setModel(&matcher, &table, &decoder);
        window.output.setColourPlane(matcher.colourPlane());
        window.setClass(&windowClass);
        window.create();
        if (GtkWidget* bar = gtkMenuBarOf(window.hWnd())) {
            int minimum = 0;
            gtk_widget_get_preferred_height(bar, &minimum, &menuBarHeight);
        }

        std::printf("client 0 0 %d %d\n", window.width(), window.height());
        print("output", window.output);
        print("gamut", window.gamut);
        print("brightnessSlider", window.brightnessSlider);
        print("autoBrightnessButton", window.autoBrightnessButton);
        print("saturationSlider", window.saturationSlider);
        print("autoSaturationButton", window.autoSaturationButton);
        print("contrastSlider", window.contrastSlider);
        print("autoContrastClipButton", window.autoContrastClipButton);
        print("autoContrastMonoButton", window.autoContrastMonoButton);
        print("hueSlider", window.hueSlider);
        print("newCGAButton", window.newCGAButton);
        print("fixPrimariesButton", window.fixPrimariesButton);
        print("clippedText", window.clippedText);
        print("matchButton", window.matchButton);
        print("dosViewerButton", window.dosViewerButton);
        print("modeCombo", window.modeCombo);
        print("backgroundCombo", window.backgroundCombo);
        print("paletteCombo", window.paletteCombo);
        print("characterHeightCombo", window.characterHeightCombo);
        print("horizontalDiffusionSlider", window.horizontalDiffusionSlider);
        print("verticalDiffusionSlider", window.verticalDiffusionSlider);
        print("verticalDiffusionLabel", window.verticalDiffusionLabel);
        print("statusLine", window.statusLine);
        print("hueLabel", window.hueLabel);
        print("hueValue", window.hueValue);
        print("brightnessLabel", window.brightnessLabel);
        print("brightnessValue", window.brightnessValue);
        print("contrastValue", window.contrastValue);
        print("horizontalDiffusionValue", window.horizontalDiffusionValue);
        std::printf("menuBar 0 0 %d %d\n", window.width(), menuBarHeight);
    } catch (const Exception& exception) {
        std::fprintf(stderr, "%s\n", exception.message().toStdString().c_str());
        return 1;
    }
    return 0;
}
