// AnimatedWindow: a timer source that calls a target window's draw at a steady frame period,
// correcting for the time drawing takes. Its native window is an ordinary, never shown window
// of the program's class that only receives the timer messages.
//
// Cycle: timer message -> ready, target draws -> its picture is painted -> the target calls
// scheduleFrame (a bitmap window does so from aboutToPaint), which arms the next frame and
// clears ready. Paints between two frames do not schedule again. stop() breaks the cycle at
// the next scheduleFrame; restart() starts it again.
#pragma once

#include "platform/win32.h"
#include "toolkit/windows_window.h"

class AnimatedWindow : public WindowsWindow {
public:
    static constexpr UINT_PTR timerIdentifier = 1;
    // Delays shorter than this are not worth a timer: the frame follows at once.
    static constexpr int shortestTimer = 10;

    AnimatedWindow();

    // WM_TIMER with identifier 1: a frame is due (draws the target).
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Arms the next frame; does nothing unless a frame is due to be scheduled (ready) and
    // the animation runs.
    void scheduleFrame();
    // Pauses the animation: kills the timer, and the next scheduleFrame arms nothing.
    void stop();
    // What the timer message does: kills the timer, runs the animation and draws the target.
    void restart();

    void setTarget(WindowTemplate* target) { targetWindow = target; }
    WindowTemplate* target() const { return targetWindow; }
    bool stopped() const { return isStopped; }
    void setStopped(bool stopped) { isStopped = stopped; }
    bool ready() const { return isReady; }
    void setReady(bool ready) { isReady = ready; }
    UINT_PTR timer() const { return timerId; }
    float period() const { return framePeriod; }
    void setPeriod(float period) { framePeriod = period; }
    float lateness() const { return frameLateness; }

    // The frame arithmetic of scheduleFrame: given the milliseconds elapsed since the last
    // frame, returns the delay in milliseconds until the next one and updates lateness.
    // Delays under shortestTimer (also negative ones) mean "at once".
    static int frameDelay(float& lateness, float period, float elapsed);

private:
    UINT_PTR timerId;
    bool isReady;
    float framePeriod;
    float frameLateness;
    DWORD lastTick;
    bool isStopped;
    WindowTemplate* targetWindow;
};
