// A headless window system with one registered class whose procedure records every message.
#pragma once

#include "platform/linux/headless.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// One message as it reached the procedure. Pointers inside lParam may be dead by the time a test
// looks: the CREATESTRUCTW of WM_CREATE is a local of CreateWindowExW.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class PlatformTest : public ::testing::Test {
protected:
    // Static because a window procedure is a plain function with no fixture to refer to. The log
    // therefore outlives a test, and SetUp has to empty it.
    static inline std::vector<Received> received;
    // Called for every recorded message, before the default processing; may answer for it.
    static inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;

    static LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
        received.push_back(Received{window, message, wParam, lParam});
        LRESULT result = 0;
        // The handler's result counts only if it returns true; otherwise the default processing
        // decides.
        if (handler && handler(window, message, wParam, lParam, result))
            return result;
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void SetUp() override {
        platformUseHeadlessDisplay();
        received.clear();
        handler = nullptr;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = recordingProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = u"Test Window";
        // RegisterClassW refuses a name the program has already registered, so this relies on the
        // display reset above leaving no class from an earlier test.
        atom = RegisterClassW(&windowClass);
        ASSERT_NE(atom, 0);
    }

    // Handlers may capture the fixture's this pointer, which must not be called once the test
    // object is gone.
    void TearDown() override { handler = nullptr; }

    HWND topLevel(int width = 300, int height = 200) {
        // Not visible yet: WS_OVERLAPPEDWINDOW does not include WS_VISIBLE.
        HWND window = CreateWindowExW(0, MAKEINTATOM(atom), u"Top", WS_OVERLAPPEDWINDOW, 10, 20,
                                      width, height, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    HWND child(HWND parent, LPCWSTR className, DWORD style, int x, int y, int width, int height,
               LPCWSTR text = u"") {
        HWND window =
            CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                            parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // The messages received so far of one kind, in order.
    static std::vector<Received> only(UINT message) {
        std::vector<Received> result;
        for (const Received& r : received)
            if (r.message == message)
                result.push_back(r);
        return result;
    }

    ATOM atom = 0;
};
