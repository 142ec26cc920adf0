// The frame arithmetic of AnimatedWindow::scheduleFrame.
#include "toolkit/animated_window.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    float lateness;
    float period;
    float elapsed;
    int delay;
    float latenessAfter;
};

TEST(FrameSchedule, DelaysAndLateness) {
    const Case cases[] = {
        // The first call sees the whole uptime as elapsed time: a frame at once.
        {"first call, an hour up", 0, 50, 3600000, 0, 0},
        {"first call, tick count about to wrap", 0, 50, 4294967295.0f, 0, 0},
        {"steady, on time", -95, 50, 50, 45, -95},
        {"a little behind: at once, debt kept", 0, 50, 60, -60, 10},
        {"exactly two periods behind is not far", 100, 50, 0, -100, 50},
        {"drawing took more than two periods", -95, 50, 250, 0, 0},
        {"exactly two periods ahead is not far", -100, 50, 0, 100, -150},
        {"far ahead: one period and a bit", -150, 50, 0, 51, 0},
        {"far ahead with a short period uses 10 ms", -25, 4, 0, 5, 0},
        {"delay truncates toward zero", -45.75f, 50, 0, 45, -95.75f},
        {"negative delay truncates toward zero", 0, 50, 45.75f, -45, -4.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float lateness = c.lateness;
        EXPECT_EQ(AnimatedWindow::frameDelay(lateness, c.period, c.elapsed), c.delay);
        EXPECT_FLOAT_EQ(lateness, c.latenessAfter);
    }
}

// With a drawing time of d milliseconds the delays settle at period - d: one frame per period.
// Delays under 10 ms are posted rather than timed, so a drawing time near the period alternates
// between the two, still averaging one frame per period.
TEST(FrameSchedule, KeepsOneFramePerPeriodWhateverTheDrawingTime) {
    for (int drawing : {0, 7, 20, 40, 45}) {
        SCOPED_TRACE(drawing);
        float lateness = 0;
        int delay = AnimatedWindow::frameDelay(lateness, 50, 1e6f);
        EXPECT_EQ(delay, 0);
        long long time = 0;
        const int frames = 200;
        for (int frame = 0; frame < frames; ++frame) {
            // A short delay is a posted message: the frame follows at once.
            int waited = delay < AnimatedWindow::shortestTimer ? 0 : delay;
            time += waited + drawing;
            delay = AnimatedWindow::frameDelay(lateness, 50, static_cast<float>(waited + drawing));
        }
        if (drawing <= 40) {
            EXPECT_EQ(delay, 50 - drawing);
        }
        // The first frames catch up from the start; after that the schedule keeps the pace.
        EXPECT_NEAR(static_cast<double>(time) / frames, 50.0, 1.0);
    }
}

// Drawing slower than two periods never builds up a debt: every frame is asked for at once.
TEST(FrameSchedule, SlowDrawingRequestsEveryFrameAtOnce) {
    float lateness = 0;
    AnimatedWindow::frameDelay(lateness, 50, 1e6f);
    for (int frame = 0; frame < 10; ++frame) {
        int delay = AnimatedWindow::frameDelay(lateness, 50, 120);
        EXPECT_LT(delay, AnimatedWindow::shortestTimer) << frame;
        EXPECT_GE(lateness, -50) << frame;
    }
}

} // namespace
