// The animation timer: when frames are asked for and what a timer message does.
#include "toolkit/animated_window.h"
#include "toolkit/bitmap_window.h"
#include "toolkit/headless_test_fixture.h"
#include "toolkit/root_window.h"

namespace {

class Target : public WindowTemplate {
public:
    void create() override {}
    void draw() override { ++draws; }
    int draws = 0;
};

// A picture that asks for the next frame whenever it is painted, as the gamut view does.
class Spinner : public BitmapWindow {
public:
    Spinner() { setSize(8, 8); }
    void draw() override {
        ++draws;
        // The way the gamut view ends its spin: from its own frame.
        if (draws == lastFrame && animation != nullptr)
            animation->stop();
        if (!drawing.storage().valid())
            drawing = Bitmap<DWORD>(8, 8);
        drawing.fill(static_cast<DWORD>(draws));
        drawing = setNextBitmap(drawing);
        invalidate();
    }
    void aboutToPaint() override {
        if (animation != nullptr)
            animation->scheduleFrame();
    }
    Bitmap<DWORD> drawing;
    AnimatedWindow* animation = nullptr;
    int draws = 0;
    int lastFrame = 0;
};

class Root : public RootWindow {
public:
    void setClass(WindowClass* windowClass) override {
        addChild(&spinner);
        addChild(&animation);
        RootWindow::setClass(windowClass);
    }
    void create() override {
        spinner.animation = &animation;
        animation.setTarget(&spinner);
        RootWindow::create();
    }
    Spinner spinner;
    AnimatedWindow animation;
};

class AnimatedWindowTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        animation.setClass(&windowClass);
        animation.create();
        animation.setTarget(&target);
    }
    // Whether a frame message is waiting for the animation's window (left in the queue).
    bool framePosted() {
        MSG message;
        return PeekMessageW(&message, animation.hWnd(), WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0 &&
               message.wParam == AnimatedWindow::timerIdentifier;
    }
    Target target;
    AnimatedWindow animation;
};

TEST_F(AnimatedWindowTest, StartsReadyAndRunning) {
    EXPECT_TRUE(animation.ready());
    EXPECT_FALSE(animation.stopped());
    EXPECT_EQ(animation.period(), 50.0f);
    EXPECT_EQ(animation.lateness(), 0.0f);
    // Never shown: it only receives timer messages.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(animation.hWnd(), GWL_STYLE)) & WS_VISIBLE, 0u);
}

TEST_F(AnimatedWindowTest, TheFirstFrameIsAskedForAtOnce) {
    animation.scheduleFrame();
    EXPECT_FALSE(animation.ready());
    EXPECT_TRUE(framePosted());
    pump();
    EXPECT_EQ(target.draws, 1);
    EXPECT_TRUE(animation.ready());
    EXPECT_FALSE(animation.stopped());
}

TEST_F(AnimatedWindowTest, OnlyOneFrameIsScheduledUntilItComes) {
    animation.scheduleFrame();
    pump();
    animation.scheduleFrame();
    // Paints between two frames do not schedule again.
    animation.scheduleFrame();
    animation.scheduleFrame();
    pump();
    // However the second frame was armed (at once or by a timer), it has not come twice.
    EXPECT_LE(target.draws, 2);
    MSG message;
    while (target.draws < 2 && GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    EXPECT_EQ(target.draws, 2);
    pump();
    EXPECT_EQ(target.draws, 2);
}

TEST_F(AnimatedWindowTest, AStoppedAnimationSchedulesNothing) {
    animation.stop();
    EXPECT_TRUE(animation.stopped());
    animation.scheduleFrame();
    EXPECT_TRUE(animation.ready());
    EXPECT_FALSE(framePosted());
    pump();
    EXPECT_EQ(target.draws, 0);

    // Restarting does what a frame does: running again, ready, and a frame drawn.
    animation.restart();
    EXPECT_FALSE(animation.stopped());
    EXPECT_TRUE(animation.ready());
    EXPECT_EQ(target.draws, 1);
}

TEST_F(AnimatedWindowTest, OnlyTimerOneIsAFrame) {
    SendMessageW(animation.hWnd(), WM_TIMER, 2, 0);
    EXPECT_EQ(target.draws, 0);
    animation.setReady(false);
    animation.setStopped(true);
    SendMessageW(animation.hWnd(), WM_TIMER, AnimatedWindow::timerIdentifier, 0);
    EXPECT_EQ(target.draws, 1);
    EXPECT_TRUE(animation.ready());
    EXPECT_FALSE(animation.stopped());
}

// Timer, draw, paint, scheduleFrame, timer...: the cycle keeps itself going, and a target that
// stops the animation from its draw ends it.
class AnimationCycleTest : public HeadlessTest {};

TEST_F(AnimationCycleTest, FramesFollowPaintsUntilTheTargetStopsThem) {
    Root root;
    root.setClass(&windowClass);
    root.create();
    ShowWindow(root.hWnd(), SW_SHOWNORMAL);
    int drawnAtCreation = root.spinner.draws;
    root.spinner.lastFrame = drawnAtCreation + 6;
    // The picture handed in at creation had no window to go to; the first frame starts the
    // cycle, which then runs on timer messages and paints alone.
    root.animation.restart();
    MSG message;
    int messages = 0;
    // The headless GetMessageW fails once nothing is queued and no timer is left: the
    // animation has stopped for good.
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && ++messages < 100000)
        DispatchMessageW(&message);
    EXPECT_EQ(root.spinner.draws - drawnAtCreation, 6);
    EXPECT_TRUE(root.animation.stopped());
    EXPECT_FALSE(exceptionPending);
    EXPECT_EQ(headlessPaintedPixel(root.spinner.hWnd(), 3, 3),
              static_cast<DWORD>(root.spinner.draws));
}

} // namespace
