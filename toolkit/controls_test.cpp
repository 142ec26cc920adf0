// The standard controls: their native classes and sizes, and one slot 15 call per user action
// (none for what the program sets itself).
#include "toolkit/combo_box.h"
#include "toolkit/headless_test_fixture.h"
#include "toolkit/root_window.h"
#include "toolkit/slider.h"
#include "toolkit/text_window.h"
#include "toolkit/toggle_button.h"

#include <vector>

namespace {

// The headless display measures 8 pixels per UTF-16 unit by 16.
constexpr int unitWidth = 8;
constexpr int textHeight = 16;

class Toggle : public ToggleButton {
public:
    void create() override { createToggle(String("Match")); }
    // The state is read inside the handler, which shows that it has already flipped when clicked
    // is called.
    void clicked() override { states.push_back(checked()); }
    std::vector<bool> states;
};

class PlainButton : public Button {
public:
    void create() override {
        // The caption is set first, so that there is a text to fit the button to: "Go" gives 2 * 8
        // + 20 = 36 pixels.
        setText(String("Go"));
        createAndFit();
    }
    void clicked() override { ++clicks; }
    int clicks = 0;
};

class TestSlider : public Slider {
public:
    void create() override {
        // The range goes here because Slider::setClass resets it to 0 to 1, and before
        // createTrackbar because the first thumb position is computed from it.
        setRange(-2, 2);
        createTrackbar();
    }
    void valueSet(double value) override { values.push_back(value); }
    std::vector<double> values;
};

class Combo : public ComboBox {
public:
    void create() override {
        // 64 and 80 pixels wide.
        createList({String("abcdefgh"), String("abcdefghij"), String("a")}, 1);
    }
    void changed(int index) override { indices.push_back(index); }
    std::vector<int> indices;
};

class Panel : public RootWindow {
public:
    void setClass(WindowClass* windowClass) override {
        // The children must be in the list before RootWindow::setClass runs, since that passes the
        // window class on to them.
        addChild(&toggle);
        addChild(&button);
        addChild(&slider);
        addChild(&combo);
        addChild(&text);
        RootWindow::setClass(windowClass);
    }
    void create() override {
        // Set before creation, so that the text window is created with the text whose width the
        // tests expect, 5 * 8 = 40 pixels.
        text.setText(String("Hue: "));
        RootWindow::create();
    }
    Toggle toggle;
    PlainButton button;
    TestSlider slider;
    Combo combo;
    TextWindow text;
};

class ControlsTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The order matters: the fixture registers the window class, setClass hands it to the
        // tree, and create makes the native windows.
        panel.setClass(&windowClass);
        panel.create();
        // A failure during creation is kept in this flag rather than thrown, so it has to be
        // checked here.
        ASSERT_FALSE(exceptionPending);
    }
    static DWORD styleOf(const WindowsWindow& window) {
        return static_cast<DWORD>(GetWindowLongPtrW(window.hWnd(), GWL_STYLE));
    }
    Panel panel;
};

TEST_F(ControlsTest, ButtonsAreSizedToTheirCaptionPlusTwenty) {
    EXPECT_EQ(panel.toggle.width(), 5 * unitWidth + 20);
    EXPECT_EQ(panel.toggle.height(), textHeight + 20);
    EXPECT_EQ(panel.button.width(), 2 * unitWidth + 20);
    EXPECT_EQ(styleOf(panel.toggle), 0x50001003u);
    EXPECT_EQ(styleOf(panel.button), 0x50000000u);
}

TEST_F(ControlsTest, AToggleReportsEachClickOnceWithTheStateAlreadyToggled) {
    headlessClick(panel.toggle.hWnd());
    headlessClick(panel.toggle.hWnd());
    headlessClick(panel.toggle.hWnd());
    EXPECT_EQ(panel.toggle.states, (std::vector<bool>{true, false, true}));
    // Clicking the other button must leave the toggle's record at three: a click reaches only the
    // control it came from.
    headlessClick(panel.button.hWnd());
    EXPECT_EQ(panel.button.clicks, 1);
    EXPECT_EQ(panel.toggle.states.size(), 3u);
}

TEST_F(ControlsTest, SettingTheCheckReportsNothing) {
    panel.toggle.setChecked(true);
    EXPECT_TRUE(panel.toggle.checked());
    panel.toggle.setChecked(false);
    EXPECT_FALSE(panel.toggle.checked());
    EXPECT_TRUE(panel.toggle.states.empty());
}

TEST_F(ControlsTest, ASliderReportsItsValueOnceWhenCreatedWithTheThumbInPlace) {
    EXPECT_EQ(panel.slider.values, std::vector<double>{0.0});
    // Value 0 in the range -2 to 2 lies at (0 + 2) * 16384 / 4 = 8192, the middle of the track.
    EXPECT_EQ(SendMessageW(panel.slider.hWnd(), TBM_GETPOS, 0, 0), 8192);
    EXPECT_EQ(styleOf(panel.slider), 0x50000000u);
}

TEST_F(ControlsTest, DraggingTheThumbReportsEveryPositionMapped) {
    // Drops the report made at creation, so that values and cases match index by index.
    panel.slider.values.clear();
    struct Case {
        int position;
        double value;
    };
    // Position 1 maps to 4 * 1 / 16384 - 2. Dividing by a power of two is exact in a double here,
    // so the values can be compared with EXPECT_EQ.
    const Case cases[] = {{16384, 2.0}, {1, -2 + 4.0 / 16384}, {8192, 0.0}, {0, -2.0}};
    for (const Case& c : cases)
        headlessMoveSlider(panel.slider.hWnd(), c.position);
    ASSERT_EQ(panel.slider.values.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].position);
        EXPECT_EQ(panel.slider.values[i], cases[i].value);
    }
    EXPECT_EQ(panel.slider.value(), -2.0);
}

TEST_F(ControlsTest, SetValueMovesTheThumbAndAlwaysReports) {
    panel.slider.values.clear();
    panel.slider.setValue(1.0);
    // The same value again: setValue does not compare with the old one, so it reports a second
    // time.
    panel.slider.setValue(1.0);
    EXPECT_EQ(panel.slider.values, (std::vector<double>{1.0, 1.0}));
    // (1 + 2) * 16384 / 4 = 12288.
    EXPECT_EQ(SendMessageW(panel.slider.hWnd(), TBM_GETPOS, 0, 0), 12288);
    // The program moving the native thumb itself reports nothing.
    SendMessageW(panel.slider.hWnd(), TBM_SETPOS, TRUE, 100);
    EXPECT_EQ(panel.slider.values.size(), 2u);
}

TEST_F(ControlsTest, AComboBoxIsTheWidestItemPlusTwentyByTwoHundred) {
    EXPECT_EQ(panel.combo.widest(), 10 * unitWidth);
    EXPECT_EQ(panel.combo.width(), 10 * unitWidth + 20);
    EXPECT_EQ(panel.combo.height(), 200);
    EXPECT_EQ(SendMessageW(panel.combo.hWnd(), CB_GETCOUNT, 0, 0), 3);
    // The style includes CBS_DROPDOWNLIST (3) and WS_VSCROLL (0x00200000) on top of the child and
    // visible bits.
    EXPECT_EQ(styleOf(panel.combo), 0x50200003u);
}

TEST_F(ControlsTest, PickingAnItemReportsItOnceAndSelectingReportsNothing) {
    // Index 1 is the initial selection passed to createList, and making it has reported nothing.
    EXPECT_EQ(panel.combo.selection(), 1);
    EXPECT_TRUE(panel.combo.indices.empty());
    panel.combo.select(0);
    EXPECT_EQ(panel.combo.selection(), 0);
    EXPECT_TRUE(panel.combo.indices.empty());

    // The list tells the combo box and the combo box tells its parent: one report.
    headlessSelect(panel.combo.hWnd(), 2);
    EXPECT_EQ(panel.combo.indices, std::vector<int>{2});
    headlessSelect(panel.combo.hWnd(), 0);
    // The second pick is appended to the first; a doubled notification would show up as a repeated
    // index.
    EXPECT_EQ(panel.combo.indices, (std::vector<int>{2, 0}));
}

TEST_F(ControlsTest, TextFitsItsTextAndFollowsIt) {
    EXPECT_EQ(panel.text.width(), 5 * unitWidth);
    EXPECT_EQ(panel.text.height(), textHeight);
    panel.text.setText(String("Brightness: 1.000000"));
    // Resizes the window to the new text: 20 characters of 8 pixels make 160.
    panel.text.fitToText();
    EXPECT_EQ(panel.text.width(), 20 * unitWidth);
    EXPECT_EQ(styleOf(panel.text), 0x50000000u);
}

TEST_F(ControlsTest, NotificationsNamingNoControlAreIgnored) {
    // A menu command (no control) and a selection change at a window that is no combo box.
    SendMessageW(panel.hWnd(), WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0);
    SendMessageW(panel.hWnd(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(panel.combo.hWnd()));
    SendMessageW(panel.hWnd(), WM_HSCROLL, TB_THUMBTRACK, 0);
    EXPECT_FALSE(exceptionPending);
    EXPECT_TRUE(panel.combo.indices.empty());
    // The one value is the report from creation; the scroll message that names no trackbar has
    // added none.
    EXPECT_EQ(panel.slider.values.size(), 1u);
}

} // namespace
