// Shared set-up of the toolkit's tests that make native windows: a fresh headless display, the
// program's window class and message font, and a clean failure slot.
#pragma once

#include "platform/linux/headless.h"
#include "platform/win32.h"
#include "support/exception.h"
#include "toolkit/window_class.h"

#include <gtest/gtest.h>

class HeadlessTest : public testing::Test {
protected:
    void SetUp() override {
        platformUseHeadlessDisplay();
        exceptionPending = false;
        pendingException = Exception();
        windowClass.createMessageFont();
        windowClass.registerClass(GetModuleHandleW(nullptr));
    }
    void TearDown() override { exceptionPending = false; }

    // Dispatches what is queued (paints included) without waiting; returns how many quit
    // messages came out of the queue.
    int pump() {
        int quits = 0;
        MSG message;
        // Bounded: a window that never validates would repaint for ever.
        for (int i = 0; i < 10000 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (message.message == WM_QUIT) {
                ++quits;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return quits;
    }

    // The program's message loop, for as long as it takes the quit message to come (up to
    // limit messages); true when it came.
    bool runLoop(int limit = 10000) {
        MSG message;
        for (int i = 0; i < limit; ++i) {
            BOOL result = GetMessageW(&message, nullptr, 0, 0);
            if (result == 0)
                return true;
            if (result == -1)
                return false;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return false;
    }

    // Declared first, so that every window of a test is gone before the class goes.
    WindowClass windowClass;
};
