#include "toolkit/animated_window.h"

#include "support/exception.h"

#include <algorithm>
#include <cmath>

AnimatedWindow::AnimatedWindow()
    : timerId(0), isReady(true), framePeriod(50), frameLateness(0), lastTick(0), isStopped(false),
      targetWindow(nullptr) {}

LRESULT AnimatedWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == timerIdentifier)
        restart();
    return WindowsWindow::handleMessage(message, wParam, lParam);
}

void AnimatedWindow::scheduleFrame() {
    if (!isReady || isStopped)
        return;
    DWORD now = GetTickCount();
    // Unsigned difference: the wrap of the tick count is harmless.
    float elapsed = static_cast<float>(static_cast<DWORD>(now - lastTick));
    lastTick = now;
    int delay = frameDelay(frameLateness, framePeriod, elapsed);
    if (delay < shortestTimer) {
        // Too short for a timer: the next frame follows as soon as the queue allows.
        PostMessageW(hWnd(), WM_TIMER, timerIdentifier, 0);
    } else {
        UINT_PTR identifier = SetTimer(hWnd(), timerIdentifier, static_cast<UINT>(delay), nullptr);
        if (identifier == 0)
            throw lastErrorException();
        timerId = identifier;
    }
    isReady = false;
}

int AnimatedWindow::frameDelay(float& lateness, float period, float elapsed) {
    lateness += elapsed;
    // Kept as a float until it is known to be small: the first call sees the whole uptime,
    // which may not fit an int.
    float delay = std::trunc(-lateness);
    lateness -= period;
    if (delay < -2 * period) {
        // Far behind (drawing took longer than two frames, or the first frame): draw now
        // and forget the debt.
        lateness = 0;
        return 0;
    }
    if (delay > 2 * std::max(period, 10.0f)) {
        // Far ahead (the clock jumped): one period from now.
        lateness = 0;
        return static_cast<int>(period) + 1;
    }
    return static_cast<int>(delay);
}

void AnimatedWindow::stop() {
    if (hWnd() != nullptr)
        KillTimer(hWnd(), timerId);
    isStopped = true;
}

void AnimatedWindow::restart() {
    if (hWnd() != nullptr)
        KillTimer(hWnd(), timerId);
    isStopped = false;
    isReady = true;
    if (targetWindow != nullptr)
        targetWindow->draw();
}
