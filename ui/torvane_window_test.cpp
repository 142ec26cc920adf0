// The main window on the headless display: its layout, its state after creation and the
// reactions of its controls. Text extents are 8 pixels per character by 16 (headless rule), a
// toggle is its caption + 20 each way, a combo box its widest item + 20 by 200.
#include "ui/torvane_window.h"

#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ntsc/composite_signal.h"
#include "platform/linux/headless.h"
#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/vector3.h"
#include "support/worker_pool.h"
#include "toolkit/window_class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

namespace {

using Picture = Bitmap<Vector3<Byte>>;

// Colours far from every RGBI colour (the matcher decides to match).
Picture colourfulPicture(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixel(x, y) =
                Vector3<Byte>(static_cast<Byte>(x * 7 + 40), static_cast<Byte>(120 + y * 9),
                              static_cast<Byte>(200 - x * 3));
    return picture;
}

// Only RGBI display colours (the matcher quantises and does not match).
Picture rgbiPicture(int width, int height) {
    static const Byte levels[16][3] = {
        {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
        {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
        {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
        {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Byte* c = levels[(x / 8 + y) & 15];
            picture.pixel(x, y) = Vector3<Byte>(c[0], c[1], c[2]);
        }
    return picture;
}

std::string text(const WindowsWindow& window) {
    return window.text().toStdString();
}

bool samePlanes(const Bitmap<Byte>& a, const Bitmap<Byte>& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), a.width()) != 0)
            return false;
    return true;
}

class TorvaneWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platformUseHeadlessDisplay();
        windowClass.createMessageFont();
        windowClass.registerClass(GetModuleHandleW(nullptr));
    }

    // What the driver and the message loop do before the window is shown.
    void open(const Picture& picture) {
        table.build();
        Byte burst[4];
        table.burst(burst);
        decoder.calculateBurst(burst);
        matcher.setTelevision(&table, &decoder);
        matcher.setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
        matcher.setInput(picture);
        matcher.setObserver(&window);
        matcher.initialise();
        window.setModel(&matcher, &table, &decoder);
        window.output.setColourPlane(matcher.colourPlane());
        window.setClass(&windowClass);
        window.create();
    }

    // The signal the output window should hold for the current colour plane.
    Bitmap<Byte> expectedSignal() {
        CompositeSignal reference;
        reference.table = &table;
        reference.decoder = &decoder;
        reference.setColourPlane(matcher.colourPlane());
        return reference.signalPlane;
    }

    bool quitPosted() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0)
            if (message.message == WM_QUIT)
                return true;
        return false;
    }

    WindowClass windowClass;
    CompositeTable table;
    NTSCDecoder decoder;
    CGAMatcher matcher;
    TorvaneWindow window;
};

// What a user sees of the layout: the picture and the gamut (4:3, here its least size) side by
// side at the margin; below them four columns of 301, 20 apart; each automatic adjustment's
// toggle at its column's right end beside the readout; the drop-down lists two to a row; the
// status line at the foot. (Overlaps and the client area: ClientAreaTest.)
TEST_F(TorvaneWindowTest, LaysTheControlsOutInFourColumnsBelowThePictures) {
    open(colourfulPicture(128, 8));
    TorvaneWindow& w = window;
    EXPECT_EQ(w.output.x(), 20);
    EXPECT_EQ(w.output.y(), 20);
    EXPECT_EQ(w.gamut.x(), w.output.x() + w.output.width() + 20);
    EXPECT_EQ(w.gamut.y(), 20);
    EXPECT_EQ(w.gamut.width(), 320);
    EXPECT_EQ(w.gamut.height(), 240);
    int top = w.gamut.y() + w.gamut.height() + 20;
    const int columns[] = {20, 341, 662, 983};
    const struct {
        const char* name;
        const WindowTemplate& window;
        int column;
    } lefts[] = {
        {"brightnessSlider", w.brightnessSlider, 0},
        {"saturationSlider", w.saturationSlider, 0},
        {"contrastSlider", w.contrastSlider, 1},
        {"autoContrastClipButton", w.autoContrastClipButton, 1},
        {"hueSlider", w.hueSlider, 1},
        {"blackLevelText", w.blackLevelText, 2},
        {"newCGAButton", w.newCGAButton, 2},
        {"verticalDiffusionSlider", w.verticalDiffusionSlider, 2},
        {"modeCombo", w.modeCombo, 3},
        {"paletteCombo", w.paletteCombo, 3},
        {"horizontalDiffusionSlider", w.horizontalDiffusionSlider, 3},
        {"dosViewerButton", w.dosViewerButton, 3},
    };
    for (const auto& l : lefts) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.window.x(), columns[l.column]);
    }
    for (const WindowTemplate* first : {static_cast<const WindowTemplate*>(&w.brightnessSlider),
                                        static_cast<const WindowTemplate*>(&w.contrastSlider),
                                        static_cast<const WindowTemplate*>(&w.blackLevelText),
                                        static_cast<const WindowTemplate*>(&w.modeCombo)})
        EXPECT_EQ(first->y(), top);
    for (const WindowTemplate* button :
         {static_cast<const WindowTemplate*>(&w.autoBrightnessButton),
          static_cast<const WindowTemplate*>(&w.autoSaturationButton)})
        EXPECT_EQ(button->x() + button->width(), columns[0] + TorvaneWindow::sliderWidth);
    EXPECT_EQ(w.autoBrightnessButton.y(), w.brightnessSlider.y() + w.brightnessSlider.height() + 4);
    // The readout sits on the toggle's row, centred on it.
    EXPECT_EQ(w.brightnessLabel.y() + w.brightnessLabel.height() / 2,
              w.autoBrightnessButton.y() + w.autoBrightnessButton.height() / 2);
    EXPECT_EQ(w.brightnessValue.x(), w.brightnessLabel.x() + w.brightnessLabel.width());
    EXPECT_EQ(w.backgroundCombo.y(), w.modeCombo.y());
    EXPECT_EQ(w.characterHeightCombo.y(), w.paletteCombo.y());
    EXPECT_GT(w.paletteCombo.y(), w.modeCombo.y());
    EXPECT_EQ(w.matchButton.y(), w.newCGAButton.y());
    EXPECT_EQ(w.statusLine.x(), 20);
    for (const WindowTemplate* slider :
         {static_cast<const WindowTemplate*>(&w.brightnessSlider),
          static_cast<const WindowTemplate*>(&w.verticalDiffusionSlider)}) {
        EXPECT_EQ(slider->width(), TorvaneWindow::sliderWidth);
        EXPECT_EQ(slider->height(), TorvaneWindow::sliderHeight);
    }
    // The value readouts are "%f" texts: "0.000000" is 8 characters.
    EXPECT_EQ(text(window.brightnessValue), "0.000000");
}

// Whatever the picture's size: every control lies inside the client area and none covers
// another (a drop-down list counted closed, 24 high); the gamut keeps 4:3 beside the picture.
struct PictureSize {
    int width, height;
    int gamutHeight;
};

void PrintTo(const PictureSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

class ClientAreaTest : public TorvaneWindowTest,
                       public ::testing::WithParamInterface<PictureSize> {};

TEST_P(ClientAreaTest, HoldsEveryControlWithoutOverlaps) {
    const PictureSize& c = GetParam();
    open(rgbiPicture(c.width, c.height));
    EXPECT_EQ(window.output.width(), c.width + 7);
    EXPECT_EQ(window.output.height(), 2 * c.height);
    EXPECT_EQ(window.gamut.height(), c.gamutHeight);
    EXPECT_EQ(window.gamut.width(), c.gamutHeight * 4 / 3);
    RECT client;
    ASSERT_NE(GetClientRect(window.hWnd(), &client), 0);
    struct Box {
        const WindowsWindow* window;
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (WindowTemplate* child = window.firstChild(); child != nullptr;
         child = window.nextChild(child)) {
        auto* control = dynamic_cast<WindowsWindow*>(child);
        if (control == nullptr || child == &window.animation)
            continue; // the animation only times the gamut's frames
        int height = dynamic_cast<ComboBox*>(control) != nullptr ? 24 : control->height();
        boxes.push_back({control, control->x(), control->y(), control->x() + control->width(),
                         control->y() + height});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        EXPECT_GE(a.left, 0) << i;
        EXPECT_GE(a.top, 0) << i;
        EXPECT_LE(a.right, client.right) << i;
        EXPECT_LE(a.bottom, client.bottom) << i;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            bool apart =
                a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << "children " << i << " and " << j;
        }
    }
    // The two drop-down rows stay inside their column.
    EXPECT_LE(window.backgroundCombo.x() + window.backgroundCombo.width(),
              window.modeCombo.x() + TorvaneWindow::sliderWidth);
    EXPECT_LE(window.characterHeightCombo.x() + window.characterHeightCombo.width(),
              window.paletteCombo.x() + TorvaneWindow::sliderWidth);
    // The status line is the last thing in the window.
    EXPECT_EQ(window.statusLine.y() + window.statusLine.height() + 10, client.bottom);

    // Resizing the frame moves nothing.
    int matchX = window.matchButton.x();
    int matchY = window.matchButton.y();
    headlessResize(window.hWnd(), 300, 200);
    EXPECT_EQ(window.matchButton.x(), matchX);
    EXPECT_EQ(window.matchButton.y(), matchY);
}

INSTANTIATE_TEST_SUITE_P(PictureSizes, ClientAreaTest,
                         ::testing::Values(PictureSize{128, 8, 240},     // the least gamut
                                           PictureSize{800, 4, 240},     // output wider
                                           PictureSize{640, 200, 400},   // a full CGA picture
                                           PictureSize{640, 262, 480})); // the tallest

// A full-size picture's window fits a 1366 x 768 screen with room for a frame, a title bar,
// the menu bar and a task bar (headless text extents; GTK's and Windows' are close to them).
TEST_F(TorvaneWindowTest, AFullPictureFitsA1366By768Screen) {
    open(rgbiPicture(640, 200));
    // At 1x, whichever picture is shown and in either shape.
    for (bool fourThree : {false, true}) {
        SCOPED_TRACE(fourThree ? "4:3" : "lines doubled");
        window.setView(OutputWindow::Shown::input, 1, fourThree);
        RECT client;
        ASSERT_NE(GetClientRect(window.hWnd(), &client), 0);
        EXPECT_LE(client.right, 1366 - 20);
        EXPECT_LE(client.bottom, 768 - 110);
    }
}

TEST_F(TorvaneWindowTest, StartsFromTheDefaultSettings) {
    open(colourfulPicture(128, 8));
    ASSERT_TRUE(matcher.matchOn());

    EXPECT_EQ(decoder.brightness, 0);
    EXPECT_EQ(decoder.saturation, 1.0);
    EXPECT_EQ(decoder.contrast, 1.0);
    EXPECT_EQ(decoder.hue, 0);
    EXPECT_EQ(text(window.brightnessValue), "0.000000");
    EXPECT_EQ(text(window.saturationValue), "1.000000");
    EXPECT_EQ(text(window.contrastValue), "1.000000");
    EXPECT_EQ(text(window.hueValue), "0.000000");
    EXPECT_EQ(text(window.horizontalDiffusionValue), "1.000000");
    EXPECT_EQ(text(window.verticalDiffusionValue), "1.000000");
    EXPECT_EQ(matcher.settings().horizontalDiffusion, 256);
    EXPECT_EQ(matcher.settings().verticalDiffusion, 256);

    // The thumbs stand at the values.
    EXPECT_EQ(SendMessageW(window.brightnessSlider.hWnd(), TBM_GETPOS, 0, 0), 8192);
    EXPECT_EQ(SendMessageW(window.saturationSlider.hWnd(), TBM_GETPOS, 0, 0), 4096);
    EXPECT_EQ(SendMessageW(window.contrastSlider.hWnd(), TBM_GETPOS, 0, 0), 4096);
    EXPECT_EQ(SendMessageW(window.hueSlider.hWnd(), TBM_GETPOS, 0, 0), 8192);
    EXPECT_EQ(SendMessageW(window.horizontalDiffusionSlider.hWnd(), TBM_GETPOS, 0, 0), 8192);

    EXPECT_EQ(window.modeCombo.selection(), 2);
    EXPECT_EQ(window.backgroundCombo.selection(), 15);
    EXPECT_EQ(window.paletteCombo.selection(), 3);
    EXPECT_EQ(window.characterHeightCombo.selection(), 1);

    EXPECT_TRUE(window.matchButton.checked());
    EXPECT_FALSE(window.autoBrightnessButton.checked());
    EXPECT_EQ(text(window.matchButton), "Match");
    EXPECT_EQ(text(window.autoContrastMonoButton), "Fix black and white");
    EXPECT_EQ(text(window), "Torvane");

    StatisticsReadout readout = statisticsReadout(window.statistics, decoder);
    EXPECT_EQ(text(window.whiteLevelText), readout.whiteLevel.toStdString());
    EXPECT_EQ(text(window.clippedText), readout.clipped.toStdString());
    EXPECT_EQ(text(window.whiteLevelText).rfind("White level: ", 0), 0u);
}

TEST_F(TorvaneWindowTest, MatchButtonStaysUncheckedWhenThePictureNeedsNoMatch) {
    open(rgbiPicture(128, 8));
    EXPECT_FALSE(matcher.matchOn());
    EXPECT_FALSE(window.matchButton.checked());
    EXPECT_FALSE(matcher.isActive());
}

// The sliders report contrast and saturation 0 while they are made; the match that runs must
// nevertheless be the one a default decoder gives.
TEST_F(TorvaneWindowTest, TheMatchStartsFromTheSettingsShown) {
    Picture picture = colourfulPicture(128, 8);
    open(picture);
    ASSERT_TRUE(matcher.isActive());

    CompositeTable referenceTable;
    referenceTable.build();
    NTSCDecoder referenceDecoder;
    Byte burst[4];
    referenceTable.burst(burst);
    referenceDecoder.calculateBurst(burst);
    CGAMatcher reference;
    TorvaneWindow observer; // only its pattern set
    reference.setTelevision(&referenceTable, &referenceDecoder);
    reference.setInput(picture);
    reference.setObserver(&observer);
    reference.initialise();
    ASSERT_TRUE(reference.isActive());

    ASSERT_EQ(matcher.targetPlane().width(), reference.targetPlane().width());
    for (int y = 0; y < matcher.targetPlane().height(); ++y)
        EXPECT_EQ(std::memcmp(matcher.targetPlane().row(y), reference.targetPlane().row(y),
                              matcher.targetPlane().width() * sizeof(short)),
                  0)
            << "target row " << y;

    // And it runs to the same video memory.
    while (matcher.step()) {
    }
    reference.setObserver(nullptr);
    while (reference.step()) {
    }
    ASSERT_EQ(matcher.vram().count(), reference.vram().count());
    EXPECT_EQ(std::memcmp(matcher.vram().data(), reference.vram().data(),
                          matcher.vram().count() * sizeof(unsigned short)),
              0);
    EXPECT_TRUE(samePlanes(window.output.compositeSignal().signalPlane, expectedSignal()));
}

TEST_F(TorvaneWindowTest, MatchOffQuantisesAndShowsIt) {
    open(colourfulPicture(128, 8));
    ASSERT_TRUE(matcher.isActive());
    headlessClick(window.matchButton.hWnd());
    EXPECT_FALSE(window.matchButton.checked());
    EXPECT_FALSE(matcher.matchOn());
    EXPECT_FALSE(matcher.isActive());
    EXPECT_TRUE(samePlanes(window.output.compositeSignal().signalPlane, expectedSignal()));

    headlessClick(window.matchButton.hWnd());
    EXPECT_TRUE(matcher.matchOn());
    EXPECT_TRUE(matcher.isActive());
}

// With matching off a combo box change re-quantises; the display must follow at once.
TEST_F(TorvaneWindowTest, ComboChangeWithoutMatchRefreshesTheOutput) {
    open(rgbiPicture(128, 8));
    ASSERT_FALSE(matcher.matchOn());
    const struct {
        const char* name;
        ComboBox& combo;
        int index;
        int (*setting)(const MatcherSettings&);
    } changes[] = {
        {"mode 2bpp", window.modeCombo, 3,
         [](const MatcherSettings& s) { return static_cast<int>(s.mode); }},
        {"background 9", window.backgroundCombo, 9,
         [](const MatcherSettings& s) { return s.background; }},
        {"palette 0", window.paletteCombo, 0, [](const MatcherSettings& s) { return s.palette; }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        Bitmap<Byte> before = expectedSignal();
        headlessSelect(change.combo.hWnd(), change.index);
        EXPECT_EQ(change.setting(matcher.settings()), change.index);
        EXPECT_FALSE(matcher.isActive());
        EXPECT_TRUE(samePlanes(window.output.compositeSignal().signalPlane, expectedSignal()));
        StatisticsReadout readout = statisticsReadout(window.statistics, decoder);
        EXPECT_EQ(text(window.clippedText), readout.clipped.toStdString());
        EXPECT_EQ(text(window.mostSaturatedText), readout.mostSaturated.toStdString());
    }
    // In 2bpp the border takes the background colour, so the change is visible in the signal.
    EXPECT_EQ(matcher.colourPlane().pixel(0, 0), 9);
}

TEST_F(TorvaneWindowTest, ComboChangeWithMatchRestartsTheMatch) {
    open(colourfulPicture(128, 8));
    while (matcher.step()) {
    }
    ASSERT_FALSE(matcher.isActive());
    headlessSelect(window.paletteCombo.hWnd(), 1);
    EXPECT_EQ(matcher.settings().palette, 1);
    EXPECT_TRUE(matcher.isActive());
    EXPECT_EQ(matcher.rowsSettled(), 0);
}

// The refine search goes on after the last row is settled, and the window shows every pass.
TEST_F(TorvaneWindowTest, SearchComboRestartsTheMatchWithThatSearch) {
    open(colourfulPicture(128, 8));
    EXPECT_EQ(window.searchCombo.selection(), 0);
    headlessSelect(window.searchCombo.hWnd(), 2);
    EXPECT_EQ(matcher.settings().search, MatcherSettings::Search::refine);
    EXPECT_TRUE(matcher.isActive());
    EXPECT_EQ(matcher.rowsSettled(), 0);
    int steps = 0;
    while (matcher.step())
        ++steps;
    ASSERT_NE(matcher.refinement(), nullptr);
    // Greedy's eight steps, then the refine passes.
    EXPECT_GT(steps, 8);
    EXPECT_TRUE(samePlanes(window.output.compositeSignal().signalPlane, expectedSignal()));
}

TEST_F(TorvaneWindowTest, ContrastTogglesExcludeEachOther) {
    open(colourfulPicture(128, 8));
    headlessClick(window.autoContrastMonoButton.hWnd());
    EXPECT_TRUE(window.autoContrastMonoButton.checked());
    EXPECT_TRUE(window.statistics.autoContrastMono);
    // Black to white now spans 256.
    EXPECT_NEAR(window.statistics.whiteLevel - window.statistics.blackLevel, 256, 1e-6);

    headlessClick(window.autoContrastClipButton.hWnd());
    EXPECT_TRUE(window.autoContrastClipButton.checked());
    EXPECT_FALSE(window.autoContrastMonoButton.checked());
    EXPECT_TRUE(window.statistics.autoContrastClip);
    EXPECT_FALSE(window.statistics.autoContrastMono);

    headlessClick(window.autoContrastMonoButton.hWnd());
    EXPECT_TRUE(window.autoContrastMonoButton.checked());
    EXPECT_FALSE(window.autoContrastClipButton.checked());
    EXPECT_FALSE(window.statistics.autoContrastClip);

    // Turning one off leaves the other as it was.
    headlessClick(window.autoContrastMonoButton.hWnd());
    EXPECT_FALSE(window.autoContrastMonoButton.checked());
    EXPECT_FALSE(window.autoContrastClipButton.checked());
}

TEST_F(TorvaneWindowTest, FixBlackAndWhiteThenAutoBrightnessCentreTheLevels) {
    open(colourfulPicture(128, 8));
    headlessClick(window.autoContrastMonoButton.hWnd());
    headlessClick(window.autoBrightnessButton.hWnd());
    EXPECT_NEAR(window.statistics.whiteLevel - window.statistics.blackLevel, 256, 1e-6);
    EXPECT_NEAR(window.statistics.whiteLevel + window.statistics.blackLevel, 256, 1e-6);
    // The sliders and readouts follow the decoder.
    EXPECT_EQ(window.brightnessSlider.value(), decoder.brightness);
    EXPECT_EQ(window.contrastSlider.value(), decoder.contrast);
    EXPECT_EQ(text(window.contrastValue), format("%f", decoder.contrast).toStdString());
}

// With nothing saturated the saturation adjustment has nothing to scale by.
TEST_F(TorvaneWindowTest, AutoSaturationStaysFiniteWithoutSaturatedColours) {
    open(rgbiPicture(128, 8));
    window.patternSet().clear();
    window.updateStatistics();
    ASSERT_EQ(window.statistics.mostSaturated, 0);
    headlessClick(window.autoSaturationButton.hWnd());
    EXPECT_TRUE(window.statistics.autoSaturation);
    EXPECT_TRUE(std::isfinite(decoder.saturation));
    EXPECT_EQ(text(window.saturationValue), format("%f", decoder.saturation).toStdString());
}

TEST_F(TorvaneWindowTest, SlidersSetTheDecoderAndTheMatcher) {
    open(colourfulPicture(128, 8));
    headlessMoveSlider(window.hueSlider.hWnd(), 12288); // -180 + 360 * 0.75
    EXPECT_EQ(decoder.hue, 90);
    EXPECT_EQ(text(window.hueValue), "90.000000");

    headlessMoveSlider(window.brightnessSlider.hWnd(), 16384);
    EXPECT_EQ(decoder.brightness, 2.0);
    EXPECT_EQ(text(window.brightnessValue), "2.000000");

    headlessMoveSlider(window.contrastSlider.hWnd(), 8192);
    EXPECT_EQ(decoder.contrast, 2.0);
    EXPECT_EQ(text(window.contrastValue), "2.000000");

    while (matcher.step()) {
    }
    headlessMoveSlider(window.horizontalDiffusionSlider.hWnd(), 16384);
    EXPECT_EQ(matcher.settings().horizontalDiffusion, 512);
    EXPECT_EQ(text(window.horizontalDiffusionValue), "2.000000");
    EXPECT_TRUE(matcher.isActive()); // restarted
    headlessMoveSlider(window.verticalDiffusionSlider.hWnd(), 0);
    EXPECT_EQ(matcher.settings().verticalDiffusion, 0);
    EXPECT_EQ(text(window.verticalDiffusionValue), "0.000000");
}

// Typing a value: a double click on the readout opens the box with the value in the shortest
// form that reads back the same; Enter sets exactly what was typed, Escape keeps the value, and
// what is not a number or lies outside the range is refused with the box left open.
TEST_F(TorvaneWindowTest, TypedValuesAreSetExactlyAndBadOnesRefused) {
    open(colourfulPicture(128, 8));
    while (matcher.step()) {
    }
    auto editorShown = [this] {
        return (GetWindowLongPtrW(window.valueEditor.hWnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    constexpr int hue = 3, horizontal = 4;
    headlessDoubleClick(window.hueValue.hWnd());
    ASSERT_EQ(window.editedSlider(), hue);
    EXPECT_EQ(GetFocus(), window.valueEditor.hWnd());
    EXPECT_EQ(window.valueEditor.currentText().toStdString(), "0");
    EXPECT_TRUE(editorShown());

    // The typing replaces the selected text; Escape, a character of the program's shortcuts
    // elsewhere, stays with the box.
    headlessType(nullptr, u"12.345678901234567");
    EXPECT_EQ(window.valueEditor.currentText().toStdString(), "12.345678901234567");
    headlessKey(nullptr, VK_RETURN);
    EXPECT_EQ(window.editedSlider(), -1);
    EXPECT_FALSE(editorShown());
    EXPECT_EQ(decoder.hue, 12.345678901234567);
    EXPECT_EQ(text(window.hueValue), "12.345679");
    // Opened again, it shows the value that reads back as the same double.
    headlessDoubleClick(window.hueValue.hWnd());
    EXPECT_EQ(window.valueEditor.currentText().toStdString(), "12.345678901234567");
    quitPosted(); // whatever creation left in the queue
    headlessChar(nullptr, 27);
    headlessKey(nullptr, VK_ESCAPE);
    EXPECT_FALSE(quitPosted()) << "Escape in the box ended the program";
    EXPECT_NE(window.firstChild(), nullptr);
    EXPECT_EQ(window.editedSlider(), -1);
    EXPECT_EQ(decoder.hue, 12.345678901234567);

    const struct {
        const char* typed;
        const char* note;
    } refused[] = {
        {"abc", "Hue: \"abc\" is not a number (Escape keeps the value)"},
        {"12x", "Hue: \"12x\" is not a number (Escape keeps the value)"},
        {"", "Hue: \"\" is not a number (Escape keeps the value)"},
        {"181", "Hue: 181 is not between -180 and 180 (Escape keeps the value)"},
        {"nan", "Hue: nan is not between -180 and 180 (Escape keeps the value)"},
        {"-inf", "Hue: -inf is not between -180 and 180 (Escape keeps the value)"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed);
        headlessDoubleClick(window.hueValue.hWnd());
        headlessKey(nullptr, VK_DELETE); // the selection: all of it
        headlessType(nullptr, std::u16string(r.typed, r.typed + std::strlen(r.typed)));
        headlessKey(nullptr, VK_RETURN);
        EXPECT_EQ(text(window.statusLine), r.note);
        EXPECT_EQ(window.editedSlider(), hue);
        EXPECT_EQ(decoder.hue, 12.345678901234567);
        headlessKey(nullptr, VK_ESCAPE);
    }

    // A diffusion share in the units shown, taken as whole 256ths as torvane-batch takes it;
    // the match starts again for it.
    headlessDoubleClick(window.horizontalDiffusionValue.hWnd());
    ASSERT_EQ(window.editedSlider(), horizontal);
    EXPECT_EQ(window.valueEditor.currentText().toStdString(), "1");
    headlessType(nullptr, u" 0.3 ");
    headlessKey(nullptr, VK_RETURN);
    EXPECT_EQ(matcher.settings().horizontalDiffusion, 76); // 0.3 x 256 = 76.8
    EXPECT_EQ(text(window.statusLine), "Horizontal diffusion set to 0.296875");
    EXPECT_TRUE(matcher.isActive());

    // Clicking another control gives up the box.
    headlessDoubleClick(window.brightnessValue.hWnd());
    headlessType(nullptr, u"1");
    headlessClick(window.matchButton.hWnd());
    EXPECT_EQ(window.editedSlider(), -1);
    EXPECT_EQ(decoder.brightness, 0);
}

// A double click on a slider's name sets the setting's default, as a user's move would.
TEST_F(TorvaneWindowTest, DoubleClickOnANameResetsTheSlider) {
    open(colourfulPicture(128, 8));
    headlessMoveSlider(window.hueSlider.hWnd(), 12288);
    headlessMoveSlider(window.saturationSlider.hWnd(), 16384);
    headlessMoveSlider(window.contrastSlider.hWnd(), 0);
    headlessClick(window.autoBrightnessButton.hWnd());
    headlessMoveSlider(window.verticalDiffusionSlider.hWnd(), 0);
    ASSERT_TRUE(window.statistics.autoBrightness);
    for (TextWindow* name : {&window.hueLabel, &window.saturationLabel, &window.contrastLabel,
                             &window.brightnessLabel, &window.verticalDiffusionLabel})
        headlessDoubleClick(name->hWnd());
    EXPECT_EQ(decoder.hue, 0);
    EXPECT_EQ(decoder.saturation, 1);
    EXPECT_EQ(decoder.contrast, 1);
    EXPECT_EQ(decoder.brightness, 0);
    EXPECT_FALSE(window.statistics.autoBrightness);
    EXPECT_FALSE(window.autoBrightnessButton.checked());
    EXPECT_EQ(matcher.settings().verticalDiffusion, MatcherSettings::wholeShare);
    EXPECT_EQ(text(window.hueValue), "0.000000");
    // A single click on a name does nothing.
    headlessMoveSlider(window.hueSlider.hWnd(), 12288);
    headlessClick(window.hueLabel.hWnd());
    EXPECT_EQ(decoder.hue, 90);
}

// The view: the input fitted to the decoded picture (input pixel x, y at x + 3, 2y and 2y + 1),
// twice the size, the 4:3 shape; the window follows its size and the outputs do not change.
TEST_F(TorvaneWindowTest, TheViewShowsTheInputOrAZoomedPicture) {
    Picture picture = colourfulPicture(128, 8);
    open(picture);
    window.output.setInputPicture(picture);
    while (matcher.step()) {
    }
    window.refreshOutput();
    MSG message;
    auto shown = [&]() -> const Bitmap<DWORD>& {
        // The hand-in reaches the displayed slot through the window's queue.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0)
            DispatchMessageW(&message);
        return window.output.displayedBitmap();
    };
    Bitmap<DWORD> decoded = window.output.compositeSignal().decoded();
    ASSERT_EQ(shown().width(), 135);
    ASSERT_EQ(shown().height(), 16);
    EXPECT_EQ(shown().pixel(40, 5), decoded.pixel(40, 5));
    int windowWidth = window.width();

    window.setView(OutputWindow::Shown::input, 1, false);
    const Vector3<Byte>& p = picture.pixel(37, 2);
    EXPECT_EQ(shown().pixel(40, 5), DWORD(p.x) << 16 | DWORD(p.y) << 8 | DWORD(p.z));
    EXPECT_EQ(shown().pixel(40, 4), shown().pixel(40, 5));
    EXPECT_EQ(shown().pixel(0, 0), shown().pixel(3, 0)); // the edge repeats

    window.setView(OutputWindow::Shown::decoded, 2, false);
    EXPECT_EQ(window.output.width(), 270);
    EXPECT_EQ(window.output.height(), 32);
    EXPECT_EQ(shown().pixel(81, 11), decoded.pixel(40, 5));
    window.setView(OutputWindow::Shown::decoded, 1, true);
    EXPECT_EQ(window.output.width(), 21); // 16 x 4 / 3
    EXPECT_EQ(window.output.height(), 16);
    EXPECT_EQ(shown().width(), 21);
    EXPECT_EQ(window.width(), windowWidth); // the controls set the width here
    // The keys: F6 the input, F7 the zoom, F8 the aspect, each a toggle.
    headlessKey(window.hWnd(), VK_F8);
    headlessKey(window.hWnd(), VK_F7);
    headlessKey(window.hWnd(), VK_F6);
    EXPECT_EQ(window.output.shown(), OutputWindow::Shown::input);
    EXPECT_EQ(window.output.zoom(), 2);
    EXPECT_FALSE(window.output.fourThree());
    EXPECT_EQ(window.output.width(), 270);
    // What is saved is the decoding whatever the view.
    EXPECT_EQ(window.output.compositeSignal().decoded().width(), 135);
}

// The window's settings are what its controls show, with the match decided: a settings file or
// a command line made from them would repeat this conversion.
TEST_F(TorvaneWindowTest, SettingsAreWhatTheControlsShow) {
    open(colourfulPicture(128, 8));
    Settings expected;
    expected.matcher.match = MatcherSettings::Match::on;
    EXPECT_EQ(window.settings(), expected);

    headlessSelect(window.modeCombo.hWnd(), 3);
    headlessSelect(window.backgroundCombo.hWnd(), 16);
    headlessSelect(window.characterHeightCombo.hWnd(), 0);
    headlessMoveSlider(window.verticalDiffusionSlider.hWnd(), 4096); // 0.25 of 0 to 512
    headlessClick(window.matchButton.hWnd());
    headlessClick(window.newCGAButton.hWnd());
    headlessClick(window.fixPrimariesButton.hWnd());
    headlessMoveSlider(window.hueSlider.hWnd(), 12288);
    expected.matcher.mode = MatcherSettings::Mode::graphics2bpp;
    expected.matcher.background = MatcherSettings::autoBackground;
    expected.matcher.characterHeight = MatcherSettings::doubledHeight;
    expected.matcher.verticalDiffusion = 128;
    expected.matcher.match = MatcherSettings::Match::off;
    expected.television.newCGA = true;
    expected.television.fixPrimaries = true;
    expected.television.hue = 90;
    Settings shown = window.settings();
    EXPECT_EQ(shown.matcher, expected.matcher);
    EXPECT_EQ(shown.television, expected.television);
}

TEST_F(TorvaneWindowTest, NewCGARebuildsTheSignal) {
    open(rgbiPicture(128, 8));
    Bitmap<Byte> before = expectedSignal();
    headlessClick(window.newCGAButton.hWnd());
    EXPECT_TRUE(table.newCGA);
    Bitmap<Byte> after = expectedSignal();
    EXPECT_FALSE(samePlanes(before, after));
    EXPECT_TRUE(samePlanes(window.output.compositeSignal().signalPlane, after));
}

TEST_F(TorvaneWindowTest, EscapeInTheMainWindowEndsTheLoop) {
    open(rgbiPicture(128, 8));
    quitPosted(); // whatever creation left in the queue
    headlessChar(window.hWnd(), 'x');
    EXPECT_FALSE(quitPosted());
    // Whichever control was clicked last has the focus; Escape still ends the loop.
    headlessChar(window.matchButton.hWnd(), 'x');
    EXPECT_FALSE(quitPosted());
    headlessChar(window.matchButton.hWnd(), 27);
    EXPECT_TRUE(quitPosted()) << "Escape in a control";
    EXPECT_EQ(window.firstChild(), nullptr);
}

} // namespace

namespace {

// The gamut is a static without SS_NOTIFY: its mouse input reaches it through the main window.
TEST_F(TorvaneWindowTest, AFlickInTheGamutSetsItSpinning) {
    open(rgbiPicture(128, 8));
    HWND gamut = window.gamut.hWnd();
    headlessMouse(gamut, WM_MOUSEMOVE, 100, 100, 0);
    headlessMouse(gamut, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    headlessMouse(gamut, WM_MOUSEMOVE, 120, 104, MK_LBUTTON);
    headlessMouse(gamut, WM_MOUSEMOVE, 140, 108, MK_LBUTTON);
    headlessMouse(gamut, WM_LBUTTONUP, 140, 108, 0);
    // The last movement, slowed by the frames drawn since.
    EXPECT_GT(window.gamut.view.spinX, 0.1);
    EXPECT_NEAR(window.gamut.view.spinY / window.gamut.view.spinX, 0.2, 1e-12);
    EXPECT_FALSE(window.animation.stopped());
}

} // namespace

namespace {

// A second main window with its own model, for comparing two ways of driving one match.
struct WindowRig {
    void open(const Picture& picture, WindowClass& windowClass) {
        table.build();
        Byte burst[4];
        table.burst(burst);
        decoder.calculateBurst(burst);
        matcher.setTelevision(&table, &decoder);
        matcher.setRomFile(FileSystemObject(String(TORVANE_TEST_ROM)));
        matcher.setInput(picture);
        matcher.setObserver(&window);
        matcher.initialise();
        window.setModel(&matcher, &table, &decoder);
        window.output.setColourPlane(matcher.colourPlane());
        window.setClass(&windowClass);
        window.create();
    }
    // The handed-in pictures become the displayed ones when their notices are dispatched.
    static void dispatchWaiting() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    CompositeTable table;
    NTSCDecoder decoder;
    CGAMatcher matcher;
    TorvaneWindow window;
};

bool samePictures(const Bitmap<DWORD>& a, const Bitmap<DWORD>& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), sizeof(DWORD) * a.width()) != 0)
            return false;
    return true;
}

} // namespace

// Idle turns that run several steps and refresh once must end exactly where a refresh after
// every step ends: picture, signal, statistics, readouts, gamut and CGA data, in every mode,
// with the per-row choices and with an automatic adjustment. Between turns the picture shown
// must be the full decoding of the current colour plane and the counts those of a full pass,
// also where a turn ended inside a step (every text step and every row group's option trials,
// with no budget).
TEST_F(TorvaneWindowTest, IdleTurnsEndWhereARefreshPerStepEnds) {
    const struct {
        const char* name;
        int mode, background, palette, height; // combo indices; -1 leaves the default
        bool autoBrightness;
        int search = -1;
    } cases[] = {
        {"1bpp", 2, -1, -1, -1, false},
        {"1bpp auto foreground", 2, 16, -1, -1, false},
        {"2bpp auto background", 3, 16, 1, -1, false},
        {"2bpp auto brightness", 3, 4, -1, -1, true},
        {"text40 height 2", 0, -1, -1, 2, false},
        {"text80 doubled", 1, 3, -1, 0, false},
        {"text40 auto brightness", 0, -1, -1, 2, true},
        {"auto mode", 4, -1, -1, 1, false},
        // The refine search's bands, cut at every turn, redraw row groups anywhere.
        {"1bpp refine", 2, -1, -1, -1, false, 2},
        {"2bpp auto background refine", 3, 16, 1, -1, false, 2},
        {"text40 height 8 refine", 0, -1, -1, 8, false, 2},
        {"auto mode refine", 4, -1, -1, 2, false, 2},
    };
    Picture picture = colourfulPicture(64, 8);
    // The turns run on a pool of three threads, whatever the machine: option trials are cut
    // between batches of a few options a thread, so that on a large pool every option of a row
    // would fit in one batch and nothing would be cut.
    WorkerPool fewThreads(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool text = c.mode == 0 || c.mode == 1 || c.mode == 4;
        WindowRig perStep;
        WindowRig perTurn;
        for (WindowRig* rig : {&perStep, &perTurn}) {
            rig->open(picture, windowClass);
            TorvaneWindow& w = rig->window;
            if (c.mode >= 0)
                headlessSelect(w.modeCombo.hWnd(), c.mode);
            if (c.background >= 0)
                headlessSelect(w.backgroundCombo.hWnd(), c.background);
            if (c.palette >= 0)
                headlessSelect(w.paletteCombo.hWnd(), c.palette);
            if (c.height >= 0)
                headlessSelect(w.characterHeightCombo.hWnd(), c.height);
            if (c.autoBrightness)
                headlessClick(w.autoBrightnessButton.hWnd());
            if (c.search >= 0)
                headlessSelect(w.searchCombo.hWnd(), c.search);
            ASSERT_TRUE(rig->matcher.isActive());
            // The text modes really run (with the ROM at hand), not the match before them.
            ASSERT_EQ(rig->matcher.searchedOptionEnd() > 80, text);
        }
        perTurn.matcher.pool = &fewThreads;
        while (perStep.matcher.step()) {
        }
        int turns = 0;
        int cutSteps = 0;
        for (bool more = true; more; ++turns) {
            // No budget: one step a turn (one position of a text row group), the most
            // refreshes of a few rows.
            more = perTurn.window.matchFor(std::chrono::steady_clock::duration::zero());
            if (perTurn.matcher.stepUnderWay())
                ++cutSteps;
            WindowRig::dispatchWaiting();
            CompositeSignal full;
            full.table = &perTurn.table;
            full.decoder = &perTurn.decoder;
            full.setColourPlane(perTurn.matcher.colourPlane());
            ASSERT_TRUE(
                samePlanes(perTurn.window.output.compositeSignal().signalPlane, full.signalPlane))
                << "turn " << turns;
            ASSERT_TRUE(samePictures(perTurn.window.output.displayedBitmap(), full.decoded()))
                << "turn " << turns;
            ColourStatistics pass = perTurn.window.statistics;
            pass.gamut = nullptr;
            pass.updateStatistics();
            ASSERT_EQ(perTurn.window.statistics.clippedCount, pass.clippedCount)
                << "turn " << turns;
            ASSERT_EQ(perTurn.window.statistics.mostSaturated, pass.mostSaturated)
                << "turn " << turns;
        }
        EXPECT_GT(turns, 1);
        // Text rows are cut between positions, option trials between a few options.
        EXPECT_EQ(cutSteps > 0, text || c.background == 16 || c.search >= 0);
        WindowRig::dispatchWaiting();

        const TorvaneWindow& a = perStep.window;
        const TorvaneWindow& b = perTurn.window;
        EXPECT_TRUE(samePlanes(perStep.matcher.colourPlane(), perTurn.matcher.colourPlane()));
        EXPECT_TRUE(std::equal(perStep.matcher.vram().begin(), perStep.matcher.vram().end(),
                               perTurn.matcher.vram().begin(), perTurn.matcher.vram().end()));
        EXPECT_TRUE(std::equal(perStep.matcher.rowOptions().begin(),
                               perStep.matcher.rowOptions().end(),
                               perTurn.matcher.rowOptions().begin()));
        EXPECT_TRUE(samePlanes(a.output.compositeSignal().signalPlane,
                               b.output.compositeSignal().signalPlane));
        EXPECT_TRUE(samePictures(a.output.displayedBitmap(), b.output.displayedBitmap()));
        EXPECT_TRUE(samePictures(a.gamut.displayedBitmap(), b.gamut.displayedBitmap()));
        EXPECT_EQ(a.statistics.blackLevel, b.statistics.blackLevel);
        EXPECT_EQ(a.statistics.whiteLevel, b.statistics.whiteLevel);
        EXPECT_EQ(a.statistics.clippedCount, b.statistics.clippedCount);
        EXPECT_EQ(a.statistics.mostSaturated, b.statistics.mostSaturated);
        EXPECT_EQ(a.statistics.hasLastClipped, b.statistics.hasLastClipped);
        EXPECT_EQ(a.statistics.lastClipped.key, b.statistics.lastClipped.key);
        EXPECT_EQ(a.statistics.lastClipped.phase, b.statistics.lastClipped.phase);
        EXPECT_EQ(perStep.decoder.brightness, perTurn.decoder.brightness);
        EXPECT_EQ(perStep.decoder.saturation, perTurn.decoder.saturation);
        EXPECT_EQ(perStep.decoder.contrast, perTurn.decoder.contrast);
        for (auto text : {&TorvaneWindow::whiteLevelText, &TorvaneWindow::blackLevelText,
                          &TorvaneWindow::mostSaturatedText, &TorvaneWindow::clippedText,
                          &TorvaneWindow::brightnessValue}) {
            EXPECT_EQ((a.*text).text().toStdString(), (b.*text).text().toStdString());
        }
    }
}
