#include "platform/linux/platform_fixture.h"

#include <pthread.h>
#include <thread>

namespace {

class PlatformControls : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        parent = topLevel();
        ShowWindow(parent, SW_SHOWNORMAL);
    }

    // WM_COMMAND messages the parent received, as (notification code, control).
    std::vector<std::pair<int, HWND>> commands() const {
        // The code sits in the high word of wParam and the control's handle in lParam. WM_COMMAND
        // recorded for another window is left out, such as the one a combo box sends itself.
        std::vector<std::pair<int, HWND>> result;
        for (const Received& r : only(WM_COMMAND))
            if (r.window == parent)
                result.push_back({HIWORD(r.wParam), reinterpret_cast<HWND>(r.lParam)});
        return result;
    }

    HWND parent = nullptr;
};

TEST_F(PlatformControls, ClickingAToggleChecksItBeforeTheParentHears) {
    HWND toggle = child(parent, u"Button", BS_PUSHLIKE | BS_AUTOCHECKBOX, 0, 0, 60, 30, u"On");
    // WS_CHILD (0x40000000), WS_VISIBLE (0x10000000), BS_PUSHLIKE (0x1000) and BS_AUTOCHECKBOX (3)
    // together: the child comes out visible without the test asking for it.
    ASSERT_EQ(GetWindowLongPtrW(toggle, GWL_STYLE), 0x50001003);
    std::vector<LRESULT> stateSeen;
    // Asks for the check while the parent is handling the notification, which is the only moment
    // that shows the order of the two steps.
    handler = [&stateSeen, toggle](HWND, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_COMMAND)
            stateSeen.push_back(SendMessageW(toggle, BM_GETCHECK, 0, 0));
        return false;
    };
    received.clear();
    headlessClick(toggle);
    headlessClick(toggle);
    EXPECT_EQ(commands(),
              (std::vector<std::pair<int, HWND>>{{BN_CLICKED, toggle}, {BN_CLICKED, toggle}}));
    EXPECT_EQ(LOWORD(only(WM_COMMAND)[0].wParam), 7); // the control's identifier
    // Were the parent told first, the two clicks would have been seen as unchecked, then checked.
    EXPECT_EQ(stateSeen, (std::vector<LRESULT>{BST_CHECKED, BST_UNCHECKED}));
    // Clicking gave the button the focus.
    EXPECT_EQ(GetFocus(), toggle);
    // The release gave back the capture that the press took.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(PlatformControls, SettingTheCheckTellsNobody) {
    HWND toggle = child(parent, u"Button", BS_PUSHLIKE | BS_AUTOCHECKBOX, 0, 0, 60, 30);
    received.clear();
    SendMessageW(toggle, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(toggle, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // BM_SETCHECK stores the state without passing through a click, so no BN_CLICKED follows.
    EXPECT_TRUE(commands().empty());
}

TEST_F(PlatformControls, APressReleasedOutsideIsNoClick) {
    HWND toggle = child(parent, u"Button", BS_PUSHLIKE | BS_AUTOCHECKBOX, 0, 0, 60, 30);
    HWND push = child(parent, u"Button", BS_PUSHBUTTON, 0, 40, 60, 30);
    received.clear();
    // The press lands inside and takes the capture, which is why the release still reaches the
    // toggle from outside.
    headlessMouse(toggle, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), toggle);
    // x = 70 is beyond the button's width of 60.
    headlessMouse(toggle, WM_LBUTTONUP, 70, 5, 0);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A plain push button reports clicks and has no check.
    headlessClick(push);
    // The list was not cleared after the abandoned press, so a stray notification from the toggle
    // would show here as well.
    EXPECT_EQ(commands(), (std::vector<std::pair<int, HWND>>{{BN_CLICKED, push}}));
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The space bar clicks the focused button.
    SetFocus(toggle);
    headlessKey(nullptr, VK_SPACE);
    // One from the push button above and one from the toggle.
    EXPECT_EQ(commands().size(), 2u);
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// A sub-classed control, as a toolkit makes it: its own procedure answers what the new one
// passes on, and the parent's notifications still arrive.
WNDPROC controlProcedure = nullptr;
// Global because a window procedure is a plain function and cannot capture a test's locals. It
// outlives each test, so a test clears it before counting.
std::vector<UINT> subclassSaw;

// Records first and passes everything on, so the control behaves as if it had not been replaced.
LRESULT CALLBACK subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    subclassSaw.push_back(message);
    return CallWindowProcW(controlProcedure, window, message, wParam, lParam);
}

TEST_F(PlatformControls, ASubclassedToggleStillClicks) {
    HWND toggle = child(parent, u"Button", BS_PUSHLIKE | BS_AUTOCHECKBOX, 0, 0, 60, 30);
    // The call returns the procedure it replaces, which subclassed() then needs for passing
    // messages on.
    controlProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(toggle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassed)));
    ASSERT_NE(controlProcedure, nullptr);
    subclassSaw.clear();
    received.clear();
    headlessClick(toggle);
    EXPECT_EQ(commands().size(), 1u);
    EXPECT_EQ(SendMessageW(toggle, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A lower bound only: besides the press and release, the focus and capture changes may send
    // messages of their own.
    ASSERT_GE(subclassSaw.size(), 2u);
    EXPECT_EQ(subclassSaw.front(), UINT(WM_LBUTTONDOWN));
}

// Each user move must give exactly one WM_HSCROLL, even when the position stays the same, while
// the program's own settings give none.
TEST_F(PlatformControls, TrackbarReportsEveryUserMoveButNotItsOwnSettings) {
    HWND trackbar = child(parent, TRACKBAR_CLASSW, TBS_HORZ, 0, 0, 200, 30);
    received.clear();
    // The low half is the minimum and the high half the maximum; 16384 fits the signed 16 bits
    // each half has.
    SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELONG(0, 16384));
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 8192);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 8192);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), 16384);
    EXPECT_TRUE(only(WM_HSCROLL).empty());
    // 8193 comes twice to show that an unchanged position is still reported; 20000 and -5 lie
    // outside the range and must end at 16384 and 0.
    for (int position : {8193, 8193, 16384, 1, 20000, -5}) {
        SCOPED_TRACE(position);
        received.clear();
        headlessMoveSlider(trackbar, position);
        auto scrolls = only(WM_HSCROLL);
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].window, parent);
        EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), trackbar);
        int expected = std::min(std::max(position, 0), 16384);
        EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), expected);
        // The message carries the clamped position, not the one asked for.
        EXPECT_EQ(HIWORD(scrolls[0].wParam), expected);
    }
}

TEST_F(PlatformControls, ComboBoxReportsPicksToItselfAndItsParentButNotCurSel) {
    HWND combo = child(parent, u"ComboBox", WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 100, 200);
    // The reply is the new item's index, so the three calls give 0, 1 and 2.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"One")), 0);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Two")), 1);
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Three")), 2);
    // Adding items selects none of them.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Replaced only after the list is filled, so that from here on the messages the combo box
    // itself receives can be counted.
    controlProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassed)));
    subclassSaw.clear();
    received.clear();
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(std::count(subclassSaw.begin(), subclassSaw.end(), UINT(WM_COMMAND)), 0);

    // A user's pick, in contrast to CB_SETCURSEL above, must be reported.
    headlessSelect(combo, 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // The combo box's own window hears from its list first, then the parent from the combo box.
    EXPECT_EQ(std::count(subclassSaw.begin(), subclassSaw.end(), UINT(WM_COMMAND)), 1);
    // Exactly one entry: the message the combo box sent to itself is not counted as the parent's.
    EXPECT_EQ(commands(), (std::vector<std::pair<int, HWND>>{{CBN_SELCHANGE, combo}}));
    // Out of range selects nothing.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    // The earlier pick of item 2 is cleared rather than kept.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(PlatformControls, AClosedComboBoxKeepsItsOwnHeight) {
    HWND combo = child(parent, u"ComboBox", WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0, 0);
    received.clear();
    // For a drop-down combo box the height asked for covers the opened list, so the width of 120
    // is taken over but the 200 is not the closed control's height.
    SetWindowPos(combo, nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(combo, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 24);
}

// The rule is 8 units across for each character and 16 down: five characters give 40 by 16, and an
// empty text keeps the height with no width.
TEST_F(PlatformControls, TextIsMeasuredByTheFixedRule) {
    HWND label = child(parent, u"Static", 0, 0, 0, 0, 0, u"Hello");
    HDC dc = GetDC(label);
    ASSERT_NE(dc, nullptr);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Hello", 5, &size));
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 16);
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 16);
    // Without a device context the measuring fails instead of falling back on some default.
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"x", 1, &size));
    EXPECT_EQ(ReleaseDC(label, dc), 1);
}

TEST_F(PlatformControls, MessageFontAndMessageBoxes) {
    // NONCLIENTMETRICSW exists in two sizes, without and with its last member, iPaddedBorderWidth;
    // a program may pass either in cbSize.
    for (UINT size : {500u, 504u}) {
        SCOPED_TRACE(size);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = size;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &metrics, 0));
        // A negative height asks for the character height rather than the cell height.
        EXPECT_EQ(metrics.lfMessageFont.lfHeight, -16);
        EXPECT_EQ(std::u16string(metrics.lfMessageFont.lfFaceName), u"Headless");
        HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(DeleteObject(font));
        // The first call ended the handle's life, so deleting it again must fail.
        EXPECT_FALSE(DeleteObject(font));
    }
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = 400;
    // A size that matches neither form is refused.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 400, &metrics, 0));

    // Nobody has to press a button: the call returns at once and the box is kept for the checks
    // below.
    EXPECT_EQ(MessageBoxW(nullptr, u"Went wrong", u"Error", MB_ICONERROR), IDOK);
    auto boxes = headlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Went wrong");
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONERROR));
}

TEST(PlatformCriticalSection, TheOwnerMayEnterAgainAndOthersWaitUntilItLeavesAsOften) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Whether another thread could enter now; trying does not block, so a fault shows as a
    // failure rather than as a test that never ends.
    auto othersMayEnter = [&section] {
        // Written by the other thread and read only after join(), so it needs no lock of its own.
        int result = -1;
        // It has to be another thread: the owner's own attempt would succeed on a recursive mutex
        // and prove nothing.
        std::thread([&] {
            // Zero means the lock was taken, and it is given back at once so that the probe leaves
            // the section as it found it.
            result = pthread_mutex_trylock(&section.mutex);
            if (result == 0)
                pthread_mutex_unlock(&section.mutex);
        }).join();
        return result == 0;
    };
    EXPECT_TRUE(othersMayEnter());
    EnterCriticalSection(&section);
    EXPECT_FALSE(othersMayEnter());
    // The owner enters again and again (a plain lock would refuse it); others wait until it
    // has left as often as it entered.
    ASSERT_EQ(pthread_mutex_trylock(&section.mutex), 0);
    // The third entry, counting the successful trylock above. The two leaves that follow bring the
    // count down to one, so the section is still held; only the third leave frees it.
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    EXPECT_FALSE(othersMayEnter());
    LeaveCriticalSection(&section);
    EXPECT_TRUE(othersMayEnter());
    DeleteCriticalSection(&section);
}

} // namespace

namespace {

std::u16string windowText(HWND window) {
    WCHAR buffer[64] = {};
    GetWindowTextW(window, buffer, 64);
    return std::u16string(buffer);
}

// A static with SS_NOTIFY tells its parent of a click and a double click; one without passes
// the mouse on, and a class without CS_DBLCLKS (the parent's) sees the second press instead.
TEST_F(PlatformControls, NotifyingStaticsReportDoubleClicks) {
    HWND notifying = child(parent, u"Static", SS_NOTIFY, 0, 0, 60, 20, u"1.5");
    HWND plain = child(parent, u"Static", 0, 0, 30, 60, 20, u"name");
    received.clear();
    headlessDoubleClick(notifying);
    // Press, release, double click, release: one click, then the double click.
    EXPECT_EQ(commands(), (std::vector<std::pair<int, HWND>>{{STN_CLICKED, notifying},
                                                              {STN_DBLCLK, notifying}}));
    received.clear();
    headlessDoubleClick(plain);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(only(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_TRUE(only(WM_LBUTTONDBLCLK).empty());
}

// The edit control: typing replaces the selection, Backspace, Delete and the caret keys edit
// as on Windows, and the parent hears EN_CHANGE for each change, not for a mere caret move.
TEST_F(PlatformControls, AnEditTakesTypingAndReportsChanges) {
    HWND edit = child(parent, u"Edit", WS_BORDER | ES_AUTOHSCROLL, 0, 0, 100, 24, u"12.5");
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    DWORD from = 9, to = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 4u);
    received.clear();
    headlessType(edit, u"-3.25");
    EXPECT_EQ(windowText(edit), u"-3.25");
    EXPECT_EQ(commands().size(), 5u);
    EXPECT_EQ(commands().back(), (std::pair<int, HWND>{EN_CHANGE, edit}));

    const struct {
        std::vector<int> keys;
        std::u16string typed;
        std::u16string after;
    } edits[] = {
        {{VK_HOME}, u"1", u"1-3.25"},
        {{VK_END}, u"\b", u"1-3.2"},
        {{VK_HOME, VK_RIGHT, VK_DELETE}, u"", u"13.2"},
        {{VK_LEFT, VK_LEFT}, u"x", u"x13.2"}, // the caret stops at the start
    };
    for (const auto& e : edits) {
        for (int key : e.keys)
            headlessKey(edit, key);
        headlessType(edit, e.typed);
        EXPECT_EQ(windowText(edit), e.after);
    }
    received.clear();
    headlessKey(edit, VK_LEFT);
    EXPECT_TRUE(commands().empty());
    // Setting the text is a change too; losing the focus is reported.
    SetWindowTextW(edit, u"7");
    EXPECT_EQ(commands(), (std::vector<std::pair<int, HWND>>{{EN_CHANGE, edit}}));
    received.clear();
    SetFocus(parent);
    EXPECT_EQ(commands(), (std::vector<std::pair<int, HWND>>{{EN_KILLFOCUS, edit}}));
}

} // namespace
