// The window tree without native windows: mouse routing and capture, keyboard focus and how it
// moves when children leave.
#include "toolkit/container_window.h"

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MouseCall {
    int x;
    int y;
    int buttons;
    // Defaulted equality lets a test compare a whole vector of recorded calls in one EXPECT_EQ, so
    // order, count and coordinates are checked together.
    bool operator==(const MouseCall&) const = default;
};

// A child without a native window that records what reaches it.
class Probe : public WindowTemplate {
public:
    void create() override {}
    bool mouse(int x, int y, int buttons) override {
        calls.push_back({x, y, buttons});
        // The return value is the request for the capture: true makes ContainerWindow::mouse store
        // this child as its capture child.
        return wantsCapture;
    }
    bool key(int key, bool up) override {
        // A release is stored as the negated key code, so one int holds both the key and its
        // direction.
        keys.push_back(up ? -key : key);
        return handlesKeys;
    }
    void character(int c) override { characters.push_back(c); }
    void place(int x, int y, int width, int height) {
        // Records the rectangle directly, which is what the container's hit test reads through x,
        // y, width and height.
        recordPosition(x, y);
        recordSize(width, height);
    }

    std::vector<MouseCall> calls;
    std::vector<int> keys;
    std::vector<int> characters;
    bool wantsCapture = false;
    bool handlesKeys = false;
};

class Container : public ContainerWindow {
public:
    void create() override {}
    void releaseCapture() override {
        ++releases;
        // The base call is what clears the capture child; without it every later event would still
        // go to that child.
        ContainerWindow::releaseCapture();
    }
    int releases = 0;
};

class ContainerWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Ranges are half open: left covers 10 to 29 both ways, right covers x 40 to 59 and y 10
        // to 29, overlapping covers 15 to 44 both ways. Overlapping thus shares pixels with both
        // others, and being added last it loses them.
        left.place(10, 10, 20, 20);
        right.place(40, 10, 20, 20);
        overlapping.place(15, 15, 30, 30);
        container.addChild(&left);
        container.addChild(&right);
        container.addChild(&overlapping);
    }

    // Declared before the probes and so destroyed after them: each probe unlinks itself from a
    // list whose head still exists.
    Container container;
    Probe left;
    Probe right;
    Probe overlapping;
};

TEST_F(ContainerWindowTest, AddingLinksChildrenInOrderAndFocusesTheFirst) {
    EXPECT_EQ(container.firstChild(), &left);
    EXPECT_EQ(container.nextChild(&left), &right);
    EXPECT_EQ(container.nextChild(&right), &overlapping);
    EXPECT_EQ(container.nextChild(&overlapping), nullptr);
    EXPECT_EQ(left.parent(), &container);
    EXPECT_EQ(container.focusChild(), &left);
    EXPECT_EQ(container.captureChild(), nullptr);
}

TEST_F(ContainerWindowTest, MouseGoesToTheFirstChildUnderThePointerInItsOwnCoordinates) {
    struct Case {
        int x;
        int y;
        Probe* expected;
        MouseCall call;
    };
    // The call holds the position minus the child's origin, so (59, 10) reaches right as (59 - 40,
    // 10 - 10) = (19, 0). Where expected is null, call is not compared.
    const Case cases[] = {
        {10, 10, &left, {0, 0, 0}},          // top-left corner is inside
        {29, 29, &left, {19, 19, 0}},        // last pixel inside
        {30, 12, nullptr, {}},               // right edge is outside (and nothing else is there)
        {20, 20, &left, {10, 10, 0}},        // overlap: the earlier child wins
        {35, 35, &overlapping, {20, 20, 0}}, // only the later one
        {59, 10, &right, {19, 0, 0}},
        {5, 5, nullptr, {}},
        {-100, 500, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        // The probes are shared by all cases, so the calls of the previous case must go before the
        // next one is checked.
        for (Probe* probe : {&left, &right, &overlapping})
            probe->calls.clear();
        // False for hits as well as misses, because no probe asks for the capture here.
        EXPECT_FALSE(container.mouse(c.x, c.y, 0));
        for (Probe* probe : {&left, &right, &overlapping}) {
            if (probe == c.expected)
                EXPECT_EQ(probe->calls, std::vector<MouseCall>{c.call});
            else
                EXPECT_TRUE(probe->calls.empty());
        }
    }
}

TEST_F(ContainerWindowTest, ChildrenNotLaidOutReceiveNothing) {
    Container fresh;
    Probe unplaced; // CW_USEDEFAULT position and size
    fresh.addChild(&unplaced);
    // With x = 0 the 64-bit difference to the unset position is 2147483648, which is not negative;
    // the miss comes from the width, which is the most negative int and so less than any
    // difference.
    for (int x : {0, 1000, -1000, 0x7fff})
        EXPECT_FALSE(fresh.mouse(x, x, MK_LBUTTON));
    EXPECT_TRUE(unplaced.calls.empty());
}

TEST_F(ContainerWindowTest, OnlyANewlyPressedButtonMovesTheFocus) {
    container.mouse(45, 15, 0); // moving over right
    EXPECT_EQ(container.focusChild(), &left);
    container.mouse(45, 15, MK_LBUTTON); // pressing on right
    EXPECT_EQ(container.focusChild(), &right);
    // The event is routed to overlapping, but MK_LBUTTON was already in lastButtons, so no bit is
    // new and the focus stays.
    container.mouse(35, 35, MK_LBUTTON); // dragging on, no new button
    EXPECT_EQ(container.focusChild(), &right);
    container.mouse(35, 35, MK_LBUTTON | MK_RBUTTON); // a second button goes down
    EXPECT_EQ(container.focusChild(), &overlapping);
    // A release moves no focus but resets lastButtons to 0, which is why the next press counts as
    // new.
    container.mouse(12, 12, 0); // all released over left
    EXPECT_EQ(container.focusChild(), &overlapping);
    container.mouse(12, 12, MK_RBUTTON);
    EXPECT_EQ(container.focusChild(), &left);
}

TEST_F(ContainerWindowTest, ACapturingChildGetsEveryEventUntilTheButtonsAreReleased) {
    right.wantsCapture = true;
    EXPECT_TRUE(container.mouse(45, 15, MK_LBUTTON));
    EXPECT_EQ(container.captureChild(), &right);

    // Outside its rectangle and over another child: still the capturing child, in its own
    // coordinates, and the container itself asks for nothing more.
    EXPECT_FALSE(container.mouse(12, 12, MK_LBUTTON));
    // The position is translated even outside the child, so coordinates may be negative or beyond
    // its size: (-5 - 40, 100 - 10) = (-45, 90).
    EXPECT_FALSE(container.mouse(-5, 100, MK_LBUTTON));
    EXPECT_TRUE(left.calls.empty());
    EXPECT_EQ(container.releases, 0);

    // The event without buttons is still delivered to the capturing child, as (-40, -10), and only
    // then is the capture released.
    EXPECT_FALSE(container.mouse(0, 0, 0));
    EXPECT_EQ(container.releases, 1);
    EXPECT_EQ(container.captureChild(), nullptr);
    const std::vector<MouseCall> expected{
        {5, 5, MK_LBUTTON}, {-28, 2, MK_LBUTTON}, {-45, 90, MK_LBUTTON}, {-40, -10, 0}};
    EXPECT_EQ(right.calls, expected);

    // Routing goes by position again.
    container.mouse(12, 12, 0);
    EXPECT_EQ(left.calls.size(), 1u);
}

TEST_F(ContainerWindowTest, KeysAndCharactersGoToTheFocusChild) {
    left.handlesKeys = true;
    EXPECT_TRUE(container.key(VK_ESCAPE, false));
    container.character('a');
    EXPECT_EQ(left.keys, std::vector<int>{VK_ESCAPE});
    EXPECT_EQ(left.characters, std::vector<int>{'a'});

    // The press moves the focus from left to right, so the next key must arrive at right; the
    // container passes back that child's own answer.
    container.mouse(45, 15, MK_LBUTTON);
    EXPECT_FALSE(container.key(VK_RETURN, true));
    EXPECT_EQ(right.keys, std::vector<int>{-VK_RETURN});

    Container empty;
    EXPECT_FALSE(empty.key(VK_RETURN, false));
    empty.character('x'); // nobody to tell; nothing happens
}

TEST_F(ContainerWindowTest, RemovingTheFocusChildMovesTheFocusOnOrWrapsToTheFirst) {
    // Middle child: the next one.
    container.mouse(45, 15, MK_LBUTTON);
    ASSERT_EQ(container.focusChild(), &right);
    // childRemoved comes before unlink, because it finds the successor through the links of the
    // leaving child. After unlink the child links only to itself and the focus would become null.
    container.childRemoved(&right);
    right.unlink();
    EXPECT_EQ(container.focusChild(), &overlapping);

    // Last child: wraps to the first.
    container.childRemoved(&overlapping);
    overlapping.unlink();
    EXPECT_EQ(container.focusChild(), &left);

    // A child without the focus leaves it where it is.
    Probe other;
    other.place(100, 100, 5, 5);
    // The focus is already on left, so adding other does not move it.
    container.addChild(&other);
    container.childRemoved(&other);
    other.unlink();
    EXPECT_EQ(container.focusChild(), &left);

    // The only child: no focus at all.
    container.childRemoved(&left);
    left.unlink();
    EXPECT_EQ(container.focusChild(), nullptr);
    EXPECT_FALSE(container.key(VK_RETURN, false));
}

TEST_F(ContainerWindowTest, ACapturingChildThatLeavesGetsNoMoreEvents) {
    right.wantsCapture = true;
    container.mouse(45, 15, MK_LBUTTON);
    container.childRemoved(&right);
    right.unlink();
    EXPECT_EQ(container.captureChild(), nullptr);
    right.calls.clear();
    // With right gone, (45, 15) hits nobody: overlapping starts at x = 15 and is 30 wide, so it
    // ends at 44.
    container.mouse(45, 15, 0);
    EXPECT_TRUE(right.calls.empty());
}

TEST_F(ContainerWindowTest, AChildObjectThatGoesLeavesTheTree) {
    {
        // The inner scope ends the probe's life while the container lives on, with no explicit
        // childRemoved or unlink.
        Probe passing;
        passing.place(0, 0, 100, 100);
        container.addChild(&passing);
        passing.wantsCapture = true;
        // Position (1, 1) lies above and to the left of the three fixture probes, so passing is
        // the child hit and its answer makes it the capture child.
        container.mouse(1, 1, MK_LBUTTON); // routed to left, which is first
        EXPECT_EQ(container.nextChild(&overlapping), &passing);
    }
    EXPECT_EQ(container.nextChild(&overlapping), nullptr);
    // A capture pointer left behind would send this event to the destroyed probe; with none, the
    // lookup by position finds no child.
    container.mouse(200, 200, 0);
}

TEST(WindowTemplate, InvalidateRectangleIsPassedUpShiftedByThePosition) {
    struct Rectangle {
        int x, y, width, height;
        bool operator==(const Rectangle&) const = default;
    };
    class Parent : public ContainerWindow {
    public:
        void create() override {}
        // Records the rectangle instead of passing it further up, so the test sees exactly what
        // the child handed over.
        void invalidateRectangle(int x, int y, int width, int height) override {
            seen.push_back({x, y, width, height});
        }
        std::vector<Rectangle> seen;
    };
    Parent parent;
    Probe child;
    child.place(7, 9, 30, 40);
    parent.addChild(&child);
    child.invalidate();
    child.invalidateRectangle(1, 2, 3, 4);
    // The child's origin (7, 9) is added to the position and the size is kept: (1, 2) becomes (8,
    // 11), still 3 by 4. Invalidating the whole child starts from (0, 0) with its full size.
    const std::vector<Rectangle> expected{{7, 9, 30, 40}, {8, 11, 3, 4}};
    EXPECT_EQ(parent.seen, expected);
}

} // namespace
