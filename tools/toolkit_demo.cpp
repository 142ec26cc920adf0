// A small window built with the toolkit: a toggle, a slider, a combo box, a text and an animated
// picture. Every handler prints one line to standard output, so that a script driving the window
// from outside (tools/toolkit_demo_test.sh) can tell which ones were reached. After creation it
// prints where each control is ("place NAME x y width height", client coordinates).
//
// The "Fail" button throws from its handler: the loop ends, and the failure comes back through
// pendingException, as it would for the program.
#include "platform/win32.h"
#include "support/bitmap.h"
#include "support/exception.h"
#include "support/string.h"
#include "toolkit/animated_window.h"
#include "toolkit/bitmap_window.h"
#include "toolkit/combo_box.h"
#include "toolkit/root_window.h"
#include "toolkit/slider.h"
#include "toolkit/text_window.h"
#include "toolkit/toggle_button.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::putchar('\n');
    std::fflush(stdout);
}

void place(const char* name, const WindowTemplate& window) {
    say("place %s %d %d %d %d", name, window.x(), window.y(), window.width(), window.height());
}

class DemoWindow;

// A turning colour wheel, one step per animation frame.
class Picture : public BitmapWindow {
public:
    static constexpr int size = 160;

    Picture() { setSize(size, size); }

    // The picture drawn before the native window existed went nowhere: draw again, which also
    // starts the animation with the first paint.
    void create() override {
        BitmapWindow::create();
        draw();
    }

    void setAnimation(AnimatedWindow* animatedWindow) { animation = animatedWindow; }
    // Turning the wheel off takes effect at the next frame, which then stops the animation
    // instead of turning (a frame already on its way would otherwise start it again).
    void setSpinning(bool on) { spinning = on; }

    void draw() override {
        if (!spinning && animation != nullptr)
            animation->stop();
        if (!drawingBitmap.storage().valid())
            drawingBitmap = Bitmap<DWORD>(size, size);
        double angle = frame * 0.1;
        for (int y = 0; y < size; ++y) {
            DWORD* row = drawingBitmap.row(y);
            for (int x = 0; x < size; ++x) {
                double dx = x - size / 2.0;
                double dy = y - size / 2.0;
                double a = std::atan2(dy, dx) + angle;
                bool inside = dx * dx + dy * dy < (size / 2.0 - 4) * (size / 2.0 - 4);
                auto channel = [&](double phase) {
                    return static_cast<DWORD>(127.5 + 127.5 * std::cos(a + phase));
                };
                row[x] =
                    inside ? (channel(0) << 16) | (channel(2.094) << 8) | channel(4.189) : 0x202020;
            }
        }
        drawingBitmap = setNextBitmap(drawingBitmap);
        invalidate();
        // The first frames and then every 20th, so that the log stays short.
        if (frame < 3 || frame % 20 == 0)
            say("picture frame %d", frame);
        if (spinning)
            ++frame;
    }

    void aboutToPaint() override {
        if (animation != nullptr)
            animation->scheduleFrame();
    }

    bool mouse(int x, int y, int buttons) override {
        if (buttons != lastButtons)
            say("picture mouse %d %d buttons %d", x, y, buttons);
        bool pressed = (buttons & MK_LBUTTON) != 0 && (lastButtons & MK_LBUTTON) == 0;
        lastButtons = buttons;
        // Keep the drag while the button is held.
        return pressed;
    }

private:
    Bitmap<DWORD> drawingBitmap;
    AnimatedWindow* animation = nullptr;
    int frame = 0;
    int lastButtons = 0;
    bool spinning = true;
};

class StatusText : public TextWindow {
public:
    void show(const String& text) {
        setText(text);
        fitToText();
        say("text \"%s\" %d x %d", text.toStdString().c_str(), width(), height());
    }
};

class DemoToggle : public ToggleButton {
public:
    void create() override { createToggle(String("Spin")); }
    void clicked() override;
    DemoWindow* owner = nullptr;
};

class FailButton : public Button {
public:
    void create() override {
        setText(String("Fail"));
        createAndFit();
    }
    void clicked() override {
        say("fail clicked");
        throw Exception(String("The demonstration failed on purpose"));
    }
};

class DemoSlider : public Slider {
public:
    void create() override {
        setRange(-2, 2);
        createTrackbar();
    }
    void valueSet(double value) override;
    DemoWindow* owner = nullptr;
};

class DemoCombo : public ComboBox {
public:
    void create() override {
        createList({String("Red"), String("Green"), String("Blue"), String("Cyan, magenta")}, 0);
    }
    void changed(int index) override;
    DemoWindow* owner = nullptr;
};

class DemoWindow : public RootWindow {
public:
    void setClass(WindowClass* windowClass) override {
        addChild(&picture);
        addChild(&toggle);
        addChild(&slider);
        addChild(&combo);
        addChild(&status);
        addChild(&fail);
        addChild(&animation);
        RootWindow::setClass(windowClass);
    }

    void create() override {
        picture.setAnimation(&animation);
        animation.setTarget(&picture);
        toggle.owner = this;
        slider.owner = this;
        combo.owner = this;
        status.setText(String("Ready"));
        setText(String("Toolkit demonstration"));
        RootWindow::create();
        // The wheel turns from the start; setting the check reports no click.
        toggle.setChecked(true);
        layout();
        setSize(combo.x() + 260, picture.y() + picture.height() + 20);
        say("created %d x %d", width(), height());
        place("picture", picture);
        place("toggle", toggle);
        place("slider", slider);
        place("combo", combo);
        place("text", status);
        place("fail", fail);
    }

    void sizeSet(int width, int height) override {
        RootWindow::sizeSet(width, height);
        layout();
    }

    void character(int c) override {
        say("character %d", c);
        if (c == VK_ESCAPE)
            detach();
    }

    void spin(bool on) {
        status.show(String(on ? "Spinning" : "Still"));
        picture.setSpinning(on);
        if (on)
            animation.restart();
    }

    StatusText status;

private:
    void layout() {
        picture.setPosition(20, 20);
        int column = 20 + Picture::size + 20;
        toggle.setPosition(column, 20);
        fail.setPosition(column + 100, 20);
        slider.setSize(220, 30);
        slider.setPosition(column, 80);
        combo.setPosition(column, 130);
        status.setPosition(column, 180);
    }

    AnimatedWindow animation;
    Picture picture;
    DemoToggle toggle;
    FailButton fail;
    DemoSlider slider;
    DemoCombo combo;
};

void DemoToggle::clicked() {
    bool on = checked();
    say("toggle clicked %s", on ? "on" : "off");
    owner->spin(on);
}

void DemoSlider::valueSet(double value) {
    say("slider value %f", value);
    // At creation the text does not exist yet.
    if (owner != nullptr && owner->status.hWnd() != nullptr)
        owner->status.show(format("Value %.3f", value));
}

void DemoCombo::changed(int index) {
    say("combo changed %d", index);
    owner->status.show(format("Item %d", index));
}

} // namespace

int main() {
    try {
        WindowClass windowClass;
        windowClass.createMessageFont();
        windowClass.registerClass(GetModuleHandleW(nullptr));
        DemoWindow window;
        window.setClass(&windowClass);
        window.create();
        ShowWindow(window.hWnd(), SW_SHOWNORMAL);
        say("shown");
        MSG message;
        for (;;) {
            BOOL result = GetMessageW(&message, nullptr, 0, 0);
            if (result == -1)
                throw lastErrorException();
            if (result == 0)
                break;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        say("loop ended with %d", static_cast<int>(message.wParam));
        if (exceptionPending)
            throw pendingException;
    } catch (const Exception& exception) {
        say("failure: %s", exception.message().toStdString().c_str());
        return 1;
    }
    return 0;
}
