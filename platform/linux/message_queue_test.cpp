/*
 * Checks the message queue through the Win32 calls a program makes: post or send, then get or
 * peek, translate and dispatch. Together the tests fix the order of delivery: posted messages
 * first, then the quit request, and painting ahead of timers. They also cover waits that cannot
 * end, and windows that are destroyed while their handles or messages remain. Windows come from
 * the fixture's topLevel, and several tests read what their procedures received from the fixture's
 * record. Paint messages can arrive between the expected ones, so tests drain, dispatch or stop at
 * them.
 */
#include "platform/linux/platform_fixture.h"

#include <cerrno>

namespace {

using PlatformQueue = PlatformTest;

TEST_F(PlatformQueue, PostedMessagesComeInOrderAndQuitComesLast) {
    HWND window = topLevel();
    ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 1, 10));
    PostQuitMessage(7);
    // A quit request waits until the posted messages are gone, even those posted after it.
    ASSERT_TRUE(PostMessageW(window, WM_USER + 2, 2, 20));
    // Posting to a null window is valid and queues a message for the thread, unlike posting to a
    // destroyed window.
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER + 3, 3, 30));
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, UINT(WM_USER + 1));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, 10);
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_USER + 2));
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_USER + 3));
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(DispatchMessageW(&message), 0); // a message for no window goes nowhere
    // GetMessageW returns 0 for WM_QUIT alone, which is what ends an ordinary message loop; wParam
    // carries the exit code given to PostQuitMessage.
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    // The quit request is taken once.
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_QUIT);
}

TEST_F(PlatformQueue, PeekNeverBlocksAndCanLeaveTheMessage) {
    HWND window = topLevel();
    MSG message;
    // Drain the first paint of the new window.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    PostMessageW(window, WM_USER, 5, 0);
    // PM_NOREMOVE leaves the message queued, so the next peek must find the same one and the peek
    // after that nothing.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, UINT(WM_USER));
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 5u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PlatformQueue, WaitingWithNothingThatCouldWakeFails) {
    MSG message;
    // GetLastError reads errno, so it is cleared first to make sure that the code comes from this
    // call.
    errno = 0;
    // With no window, timer or posted message the wait could not end, so it returns -1 instead of
    // blocking. Loops that test only for nonzero would take that for a message.
    EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(EDEADLK));
}

TEST_F(PlatformQueue, PostingToNoWindowFails) {
    HWND window = topLevel();
    DestroyWindow(window);
    // The handle's value outlives the window. Posting to it reports EINVAL, while sending to it
    // has only the result 0 to give.
    EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(EINVAL));
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
}

TEST_F(PlatformQueue, TimersFireInTheOrderTheyFallDue) {
    HWND window = topLevel();
    ShowWindow(window, SW_SHOWNORMAL);
    // The timers are set in the order 1, 2, 3 but fall due after 60, 20 and 40 ms, so they must
    // fire as 2, 3, 1.
    ASSERT_EQ(SetTimer(window, 1, 60, nullptr), 1u);
    ASSERT_EQ(SetTimer(window, 2, 20, nullptr), 2u);
    ASSERT_EQ(SetTimer(window, 3, 40, nullptr), 3u);
    std::vector<WPARAM> fired;
    MSG message;
    while (fired.size() < 3) {
        ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
        if (message.message == WM_TIMER) {
            EXPECT_EQ(message.hwnd, window);
            fired.push_back(message.wParam);
            // Timers repeat: left alone, timer 2 would be due again at 40 ms and spoil the
            // expected list. Timer 1 fires last and stays alive for the KillTimer checks below.
            if (message.wParam != 1)
                KillTimer(window, message.wParam); // each fires once here
        }
        // Paint messages must be dispatched as well, because an unpainted window keeps producing
        // them ahead of the timers and the loop would not finish.
        DispatchMessageW(&message);
    }
    EXPECT_EQ(fired, (std::vector<WPARAM>{2, 3, 1}));
    EXPECT_EQ(only(WM_TIMER).size(), 3u);
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(PlatformQueue, PostedMessagesComeBeforePaintAndTimers) {
    HWND window = topLevel();
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, 1, 10, nullptr);
    // Posted last, yet expected first: the kind of message decides, not the order in which the
    // causes arose.
    PostMessageW(window, WM_USER, 0, 0);
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_USER));
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_PAINT));
    // Painting that is not done keeps coming back.
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_PAINT));
    DispatchMessageW(&message); // the default processing validates
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    EXPECT_EQ(message.message, UINT(WM_TIMER));
    KillTimer(window, 1);
}

TEST_F(PlatformQueue, TimerProceduresAreCalledByDispatching) {
    // Static because a lambda must capture nothing to convert to a plain timer procedure. It is
    // cleared since its contents would survive a repeated run of the test.
    static std::vector<UINT_PTR> calls;
    calls.clear();
    // Without a window the id argument does not name the timer; the call returns a new id, which
    // the procedure receives and KillTimer needs.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT message, UINT_PTR timer, DWORD) {
        EXPECT_EQ(message, UINT(WM_TIMER));
        calls.push_back(timer);
    });
    ASSERT_NE(id, 0u);
    MSG message;
    ASSERT_EQ(GetMessageW(&message, nullptr, 0, 0), 1);
    ASSERT_EQ(message.message, UINT(WM_TIMER));
    DispatchMessageW(&message);
    EXPECT_EQ(calls, std::vector<UINT_PTR>{id});
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(PlatformQueue, SendMessageRunsTheProcedureAtOnce) {
    HWND window = topLevel();
    HWND other = topLevel();
    // Drops the messages recorded while the windows were created, so that the two sends can be
    // counted exactly.
    received.clear();
    handler = [other](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_USER)
            return false;
        // A nested send is answered before the outer one returns.
        result = wParam == 0 ? SendMessageW(other, WM_USER, 1, 0) + 100 : 23;
        (void)w;
        return true;
    };
    // The outer send has wParam 0 and so sends 1 to the other window, which answers 23; adding 100
    // gives 123.
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 123);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].window, window);
    EXPECT_EQ(received[1].window, other);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        EXPECT_NE(message.message, UINT(WM_USER)); // nothing was queued
}

TEST_F(PlatformQueue, TranslateTurnsQueuedKeysIntoCharacters) {
    HWND window = topLevel();
    PostMessageW(window, WM_KEYDOWN, 'A', 1);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(window, WM_KEYDOWN, VK_LEFT, 1);
    std::vector<std::pair<UINT, WPARAM>> seen;
    MSG message;
    // Stops at a paint message, because nothing here dispatches it and it would keep coming back.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_PAINT) {
        // Without Shift the A key gives a lower-case a, and Escape gives character 27; the arrow
        // key has no character and adds nothing.
        TranslateMessage(&message);
        seen.push_back({message.message, message.wParam});
    }
    // The characters follow the keys that were already queued.
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'},
                                                          {WM_KEYDOWN, VK_ESCAPE},
                                                          {WM_KEYDOWN, VK_LEFT},
                                                          {WM_CHAR, 'a'},
                                                          {WM_CHAR, 27}}));
}

TEST_F(PlatformQueue, MessagesForADestroyedWindowAreDropped) {
    HWND window = topLevel();
    HWND other = topLevel();
    PostMessageW(window, WM_USER, 1, 0);
    PostMessageW(other, WM_USER, 2, 0);
    // The destroyed window's message was queued first, so the first message to arrive shows that
    // it was discarded rather than delivered.
    DestroyWindow(window);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, other);
    EXPECT_EQ(message.wParam, 2u);
}

} // namespace
