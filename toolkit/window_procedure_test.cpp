// Failures inside message handling: they never leave the window procedure; the loop ends and
// the failure waits in pendingException for the report.
#include "toolkit/button.h"
#include "toolkit/headless_test_fixture.h"
#include "toolkit/root_window.h"
#include "toolkit/toggle_button.h"

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// With failure empty this is an ordinary toggle. The click is counted before the throw, so clicks
// includes failed ones.
class ThrowingToggle : public ToggleButton {
public:
    void create() override { createToggle(String("Fail")); }
    void clicked() override {
        ++clicks;
        if (failure)
            failure();
    }
    std::function<void()> failure;
    int clicks = 0;
};

class ThrowingChild : public WindowsWindow {
public:
    void setClass(WindowClass* windowClass) override {
        // The base call comes first because it sets the overlapped top-level style, which would
        // overwrite the child style.
        WindowsWindow::setClass(windowClass);
        setStyle(WS_CHILD | WS_VISIBLE);
    }
    void sizeChanged() override { throw Exception(String("Resizing failed")); }
};

class Root : public RootWindow {
public:
    void setClass(WindowClass* windowClass) override {
        // WindowsWindow::setClass hands the class to children already in the tree, so both are
        // added before the base call.
        addChild(&toggle);
        addChild(&child);
        RootWindow::setClass(windowClass);
    }
    void create() override {
        // With no native window yet, setSize just records 10 by 10 for CreateWindowExW;
        // sizeChanged, which would throw, is not called.
        child.setSize(10, 10);
        RootWindow::create();
    }
    // Both members are destroyed before the RootWindow base, so their destructors can still detach
    // from a living parent.
    ThrowingToggle toggle;
    ThrowingChild child;
};

class WindowProcedureTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        root.setClass(&windowClass);
        root.create();
    }
    Root root;
};

TEST_F(WindowProcedureTest, AFailingHandlerEndsTheLoopAndKeepsTheFailure) {
    root.toggle.failure = [] { throw Exception(String("Handler failed")); };
    // clicked runs inside the parent's WM_COMMAND; keepFailure stores what it throws and posts the
    // quit message, then default processing follows.
    headlessClick(root.toggle.hWnd());
    EXPECT_TRUE(exceptionPending);
    EXPECT_TRUE(pendingException.message() == "Handler failed");
    // The quit message is waiting: the loop ends at once.
    EXPECT_TRUE(runLoop(1));
    // The message still had its default processing: the toggle is checked.
    EXPECT_TRUE(root.toggle.checked());
    EXPECT_NE(root.toggle.hWnd(), nullptr);
}

TEST_F(WindowProcedureTest, StandardFailuresKeepTheirOwnTexts) {
    struct Case {
        const char* name;
        std::function<void()> failure;
        String expected;
    };
    const Case cases[] = {
        {"allocation", [] { throw std::bad_alloc(); }, outOfMemoryException().message()},
        {"standard", [] { throw std::runtime_error("map::at: key not found"); },
         String("map::at: key not found")},
        // A text that is not UTF-8 still reaches the user, its stray bytes escaped.
        {"standard, stray bytes", [] { throw std::runtime_error("bad \xff byte"); },
         String("bad \\xFF byte")},
        {"standard, no text", [] { throw std::runtime_error(""); }, Exception().message()},
        {"anything", [] { throw 42; }, Exception().message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exceptionPending = false;
        // A placeholder, so that a text left by the previous case cannot satisfy the check: the
        // last two cases expect the same message.
        pendingException = Exception(String("none yet"));
        root.toggle.failure = c.failure;
        headlessClick(root.toggle.hWnd());
        EXPECT_TRUE(exceptionPending);
        EXPECT_TRUE(pendingException.message() == c.expected)
            << pendingException.message().toStdString();
        EXPECT_EQ(pump(), 1);
    }
}

TEST_F(WindowProcedureTest, TheLaterOfTwoFailuresIsReported) {
    root.toggle.failure = [] { throw Exception(String("First")); };
    headlessClick(root.toggle.hWnd());
    // keepFailure assigns pendingException on each call and a pending failure does not stop
    // dispatch, so the second click still runs and replaces First.
    root.toggle.failure = [] { throw Exception(String("Second")); };
    headlessClick(root.toggle.hWnd());
    EXPECT_EQ(root.toggle.clicks, 2);
    EXPECT_TRUE(pendingException.message() == "Second");
    EXPECT_TRUE(runLoop(1));
}

TEST_F(WindowProcedureTest, AFailureInAnyHandlerIsCaught) {
    headlessResize(root.child.hWnd(), 20, 20);
    EXPECT_TRUE(exceptionPending);
    EXPECT_TRUE(pendingException.message() == "Resizing failed");
    // handleMessage records the new size before it calls sizeChanged, so 20 replaces 10 although
    // the handler threw.
    EXPECT_EQ(root.child.width(), 20);
    EXPECT_EQ(pump(), 1);
}

TEST_F(WindowProcedureTest, NoFailureNoReport) {
    headlessClick(root.toggle.hWnd());
    EXPECT_EQ(root.toggle.clicks, 1);
    EXPECT_FALSE(exceptionPending);
    // The quit message comes from keepFailure, so a handler that returns normally leaves nothing
    // waiting.
    EXPECT_EQ(pump(), 0);
}

} // namespace
