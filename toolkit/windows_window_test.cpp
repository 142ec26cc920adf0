// The binding of the tree to native windows: creation, geometry, destruction and the quit
// message, mouse routing through the native parent, keys and sizes.
#include "toolkit/headless_test_fixture.h"
#include "toolkit/root_window.h"
#include "toolkit/text_window.h"
#include "toolkit/window_data.h"

#include <vector>

namespace {

// A child of the program's own class (an overlapped window would be top level).
class Child : public WindowsWindow {
public:
    // The base call comes first because it puts an overlapped style in place; calling it last
    // would undo the child style and make this a top-level window.
    void setClass(WindowClass* windowClass) override {
        WindowsWindow::setClass(windowClass);
        setStyle(WS_CHILD | WS_VISIBLE);
    }
    // The parent is noted on entry, before the native window is made, so a test can tell that the
    // tree link was already set at that moment.
    void create() override {
        createdWithParent = parent();
        WindowsWindow::create();
    }
    // Returning true asks to keep the mouse for a drag. With this rule the capture lasts as long
    // as the left button is down and ends with the release, whose buttons value is 0.
    bool mouse(int x, int y, int buttons) override {
        calls.push_back({x, y, buttons});
        return (buttons & MK_LBUTTON) != 0;
    }
    void sizeChanged() override { ++sizeChanges; }
    void resizeFinished() override { ++resizesFinished; }

    struct Call {
        int x, y, buttons;
        // Lets a test compare a whole recorded vector with the expected one in a single check.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    ContainerWindow* createdWithParent = nullptr;
    int sizeChanges = 0;
    int resizesFinished = 0;
};

// A picture-like child: a static without SS_NOTIFY, whose mouse input the system gives to the
// parent.
class StaticChild : public Child {
public:
    // setStyle replaces the whole value, so the child and visible bits are given again beside the
    // static's own style.
    void setClass(WindowClass* windowClass) override {
        Child::setClass(windowClass);
        setClassName(WC_STATICW);
        setStyle(WS_CHILD | WS_VISIBLE | SS_OWNERDRAW);
    }
};

// A root with two children side by side and a picture below them. In root client coordinates first
// covers x 10 to 60 and y 10 to 30, second x 70 to 120 and y 10 to 30, and picture x 10 to 110 and
// y 40 to 120. The mouse tests depend on these numbers, and the focus tests on the list order.
class Root : public RootWindow {
public:
    // The children join the list before the base call, since that call hands the class record to
    // the children it finds there.
    void setClass(WindowClass* windowClass) override {
        addChild(&first);
        addChild(&second);
        addChild(&picture);
        RootWindow::setClass(windowClass);
    }
    // The geometry is only recorded at this point; the base call then creates the native windows
    // from it.
    void create() override {
        first.setSize(50, 20);
        first.setPosition(10, 10);
        second.setSize(50, 20);
        second.setPosition(70, 10);
        picture.setSize(100, 80);
        picture.setPosition(10, 40);
        RootWindow::create();
    }
    // A release is stored as the negated key code, so one list keeps both the order and the
    // direction. Only Return is reported as used.
    bool key(int key, bool up) override {
        keys.push_back(up ? -key : key);
        return key == VK_RETURN;
    }
    void character(int c) override { characters.push_back(c); }

    Child first;
    Child second;
    StaticChild picture;
    std::vector<int> keys;
    std::vector<int> characters;
};

class WindowsWindowTest : public HeadlessTest {
protected:
    // setClass has to run before create: it fills the child list and supplies the class that
    // creation needs.
    void make() {
        root.setClass(&windowClass);
        root.create();
    }
    Root root;
};

TEST_F(WindowsWindowTest, CreationBindsEveryWindowAndCreatesChildrenUnderTheirParent) {
    make();
    // The casts give the list one element type; pointers to different classes would not deduce to
    // a common one.
    for (WindowsWindow* window :
         {static_cast<WindowsWindow*>(&root), static_cast<WindowsWindow*>(&root.first),
          static_cast<WindowsWindow*>(&root.second), static_cast<WindowsWindow*>(&root.picture)}) {
        ASSERT_NE(window->hWnd(), nullptr);
        EXPECT_NE(window->deviceContext(), nullptr);
        EXPECT_EQ(WindowsWindow::boundObject(window->hWnd()), window);
        // Holds for the picture too, although its system class brings a procedure of its own:
        // sub-classing has replaced it.
        EXPECT_EQ(GetWindowLongPtrW(window->hWnd(), GWLP_WNDPROC),
                  reinterpret_cast<LONG_PTR>(&WindowsWindow::windowProcedure));
        // Every native window gets the message font.
        EXPECT_EQ(SendMessageW(window->hWnd(), WM_GETFONT, 0, 0),
                  reinterpret_cast<LRESULT>(windowClass.font()));
    }
    EXPECT_EQ(GetParent(root.first.hWnd()), root.hWnd());
    EXPECT_EQ(root.first.createdWithParent, &root);
    EXPECT_EQ(WindowsWindow::boundObject(nullptr), nullptr);

    // The program's class and the default text and style.
    WCHAR text[32] = {};
    // The buffer starts zeroed, so a failed read leaves an empty string and the comparison below
    // fails cleanly.
    GetWindowTextW(root.hWnd(), text, 32);
    EXPECT_EQ(std::u16string(text), u"Tessel Window");
    // Only the masked bits are compared, so other bits of the native style, such as WS_VISIBLE,
    // have no influence.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(root.hWnd(), GWL_STYLE)) & 0x02CF0000u,
              0x02CF0000u);
}

TEST_F(WindowsWindowTest, CreationRecordsTheClientSizeAndKeepsChildPositions) {
    make();
    RECT client;
    ASSERT_TRUE(GetClientRect(root.hWnd(), &client));
    EXPECT_EQ(root.width(), client.right);
    EXPECT_EQ(root.height(), client.bottom);
    // Root gives itself no size, so the recorded width must be the one the system chose and not
    // the marker for a default.
    EXPECT_NE(root.width(), WindowTemplate::useDefault);

    EXPECT_EQ(root.picture.width(), 100);
    EXPECT_EQ(root.picture.height(), 80);
    EXPECT_EQ(root.picture.x(), 10);
    EXPECT_EQ(root.picture.y(), 40);
}

TEST_F(WindowsWindowTest, SetSizeGivesExactlyTheClientAreaAsked) {
    make();
    // The size asked for is that of the client area, so the frame and title bar have to be added
    // on top; passing 321 by 123 straight on as the outer size would leave a smaller client area.
    root.setSize(321, 123);
    RECT client;
    ASSERT_TRUE(GetClientRect(root.hWnd(), &client));
    EXPECT_EQ(client.right - client.left, 321);
    EXPECT_EQ(client.bottom - client.top, 123);
    EXPECT_EQ(root.width(), 321);
    EXPECT_EQ(root.height(), 123);

    root.second.setPosition(33, 44);
    EXPECT_EQ(root.second.x(), 33);
    EXPECT_EQ(root.second.y(), 44);
}

TEST_F(WindowsWindowTest, SetTextReachesTheNativeWindowOnceItExists) {
    root.setText(String("Before"));
    make();
    // The text is UTF-8: the two bytes C3 A9 must arrive as the single UTF-16 unit 00E9, while
    // text() still gives back the original bytes.
    root.setText(String("After \xc3\xa9"));
    WCHAR text[32] = {};
    GetWindowTextW(root.hWnd(), text, 32);
    EXPECT_EQ(std::u16string(text), u"After \u00e9");
    EXPECT_TRUE(root.text() == "After \xc3\xa9");
}

TEST_F(WindowsWindowTest, DestroyingTheNativeWindowsPostsTheQuitMessageOnce) {
    make();
    // The handle is saved because hWnd() is null once the native window has gone.
    HWND child = root.first.hWnd();
    DestroyWindow(root.hWnd());
    // Four native windows go, but only the last child leaving the root's list posts the message,
    // hence one.
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(root.hWnd(), nullptr);
    EXPECT_EQ(root.first.hWnd(), nullptr);
    EXPECT_EQ(root.first.deviceContext(), nullptr);
    EXPECT_EQ(root.firstChild(), nullptr);
    EXPECT_EQ(root.first.parent(), nullptr);
    EXPECT_EQ(WindowsWindow::boundObject(child), nullptr);
    // A failure inside the window procedure posts the quit message as well, so this check shows
    // that the one counted above came from the normal path.
    EXPECT_FALSE(exceptionPending);
}

TEST_F(WindowsWindowTest, ClosingTheWindowEndsTheLoop) {
    make();
    headlessClose(root.hWnd());
    EXPECT_TRUE(runLoop());
    // The loop has already taken the quit message out of the queue; a second one would show up
    // here.
    EXPECT_EQ(pump(), 0);
}

TEST_F(WindowsWindowTest, RemovingChildrenOneByOnePostsTheQuitMessageWithTheLast) {
    make();
    root.second.detach();
    EXPECT_EQ(pump(), 0);
    DestroyWindow(root.first.hWnd()); // a native window going detaches its object
    EXPECT_EQ(pump(), 0);
    // Second left by detach and first through its native window; both ways take the object out of
    // the list, and the picture is what remains.
    EXPECT_EQ(root.firstChild(), &root.picture);
    root.picture.detach();
    EXPECT_EQ(pump(), 1);
    // Nothing left to remove: no second quit message.
    root.detach();
    root.picture.detach();
    DestroyWindow(root.hWnd());
    EXPECT_EQ(pump(), 0);
}

TEST_F(WindowsWindowTest, DetachingTheRootRemovesEveryChildAndQuitsOnce) {
    make();
    root.detach();
    EXPECT_EQ(pump(), 1);
    EXPECT_EQ(root.firstChild(), nullptr);
    // The native windows stay until the objects go.
    EXPECT_NE(root.first.hWnd(), nullptr);
}

TEST_F(WindowsWindowTest, RemovingTheFocusChildMovesTheFocus) {
    make();
    // The focus starts with the first child in the list.
    ASSERT_EQ(root.focusChild(), &root.first);
    DestroyWindow(root.first.hWnd());
    EXPECT_EQ(root.focusChild(), &root.second);
    // A click moves the focus to the picture, the last in the list, so that its removal has no
    // following sibling to turn to.
    headlessMouse(root.picture.hWnd(), WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
    headlessMouse(root.picture.hWnd(), WM_LBUTTONUP, 1, 1, 0);
    ASSERT_EQ(root.focusChild(), &root.picture);
    root.picture.detach();
    EXPECT_EQ(root.focusChild(), &root.second); // wrapped to the first
}

TEST_F(WindowsWindowTest, MouseOverAStaticIsRoutedByTheParentWhichTakesTheCapture) {
    make();
    headlessMouse(root.picture.hWnd(), WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), root.hWnd());
    EXPECT_EQ(root.captureChild(), &root.picture);
    // Dragged outside the picture, over a sibling: still the picture's.
    headlessMouse(root.second.hWnd(), WM_MOUSEMOVE, 2, 2, MK_LBUTTON);
    headlessMouse(root.hWnd(), WM_LBUTTONUP, 300, 2, 0);
    // Positions are relative to the picture at (10, 40). The move at (2, 2) in second, which sits
    // at (70, 10), is (72, 12) in the root and so (62, -28) here; the release at (300, 2) in the
    // root becomes (290, -38). Negative values are therefore normal during a drag.
    const std::vector<Child::Call> expected{
        {5, 6, MK_LBUTTON}, {62, -28, MK_LBUTTON}, {290, -38, 0}};
    EXPECT_EQ(root.picture.calls, expected);
    EXPECT_TRUE(root.second.calls.empty());
    EXPECT_EQ(root.captureChild(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowsWindowTest, MouseOnAWindowOfItsOwnReachesItsHandlerDirectly) {
    make();
    headlessMouse(root.first.hWnd(), WM_LBUTTONDOWN, 3, 4, MK_LBUTTON);
    // Unlike the static, this child receives the input itself, so the capture belongs to its own
    // native window and the coordinates need no conversion.
    EXPECT_EQ(GetCapture(), root.first.hWnd());
    headlessMouse(root.first.hWnd(), WM_LBUTTONUP, 3, 4, 0);
    const std::vector<Child::Call> expected{{3, 4, MK_LBUTTON}, {3, 4, 0}};
    EXPECT_EQ(root.first.calls, expected);
}

TEST_F(WindowsWindowTest, KeysAndCharactersReachTheWindowWithTheFocus) {
    make();
    headlessKey(root.hWnd(), VK_ESCAPE);
    headlessKey(root.hWnd(), VK_RETURN);
    headlessChar(root.hWnd(), u'q');
    // One headlessKey call yields a press followed by a release.
    const std::vector<int> keys{VK_ESCAPE, -VK_ESCAPE, VK_RETURN, -VK_RETURN};
    EXPECT_EQ(root.keys, keys);
    EXPECT_EQ(root.characters, std::vector<int>{'q'});
}

TEST_F(WindowsWindowTest, ResizingRecordsTheSizeAndReportsTheEndOfAResizeOnly) {
    make();
    headlessResize(root.first.hWnd(), 77, 33);
    EXPECT_EQ(root.first.width(), 77);
    EXPECT_EQ(root.first.height(), 33);
    // The count is exactly one, so creation recorded a size without reporting a change.
    EXPECT_EQ(root.first.sizeChanges, 1);
    EXPECT_EQ(root.first.resizesFinished, 1);

    // Minimised to nothing: recorded, but no size change and no end of a resize.
    headlessResize(root.first.hWnd(), 0, 0);
    EXPECT_EQ(root.first.width(), 0);
    EXPECT_EQ(root.first.sizeChanges, 1);
    EXPECT_EQ(root.first.resizesFinished, 1);
}

// Without a native window there is no handle to pass on, and Win32's InvalidateRect takes a null
// handle to mean all windows.
TEST_F(WindowsWindowTest, InvalidatingBeforeCreationDoesNothing) {
    root.setClass(&windowClass);
    root.invalidate();
    root.picture.invalidateRectangle(0, 0, 10, 10);
    EXPECT_EQ(pump(), 0);
}

TEST_F(WindowsWindowTest, AWindowObjectThatGoesDestroysItsNativeWindowAndLeavesTheTree) {
    make();
    HWND handle;
    {
        Child extra;
        // The root has already created its children, so a late one is linked, given its class and
        // parent and created by hand, in that order.
        root.addChild(&extra);
        extra.setClass(&windowClass);
        extra.setParent(&root);
        extra.create();
        handle = extra.hWnd();
        ASSERT_TRUE(IsWindow(handle));
    }
    EXPECT_FALSE(IsWindow(handle));
    // Extra was appended after the picture, so nothing following the picture means it has left the
    // list. Three children remain, hence no quit message.
    EXPECT_EQ(root.nextChild(&root.picture), nullptr);
    EXPECT_EQ(pump(), 0);
}

// Creating again replaces the native windows and keeps the tree: the old windows going must
// not take the objects out of it (nor make the root's last child leave).
TEST_F(WindowsWindowTest, CreatingAgainReplacesTheNativeWindowsAndKeepsTheTree) {
    make();
    HWND oldRoot = root.hWnd();
    HWND oldFirst = root.first.hWnd();
    // The second call destroys the old native windows first, children included, and creates the
    // children again from the unchanged list.
    root.create();
    EXPECT_EQ(pump(), 0) << "the quit message was posted";
    EXPECT_FALSE(IsWindow(oldRoot));
    EXPECT_FALSE(IsWindow(oldFirst));
    EXPECT_EQ(root.firstChild(), &root.first);
    EXPECT_EQ(root.nextChild(&root.first), &root.second);
    EXPECT_EQ(root.nextChild(&root.second), &root.picture);
    EXPECT_EQ(root.focusChild(), &root.first);
    for (WindowsWindow* window :
         {static_cast<WindowsWindow*>(&root), static_cast<WindowsWindow*>(&root.first),
          static_cast<WindowsWindow*>(&root.second), static_cast<WindowsWindow*>(&root.picture)}) {
        ASSERT_NE(window->hWnd(), nullptr);
        EXPECT_TRUE(IsWindow(window->hWnd()));
        EXPECT_NE(window->deviceContext(), nullptr);
        EXPECT_EQ(WindowsWindow::boundObject(window->hWnd()), window);
    }
    EXPECT_EQ(GetParent(root.first.hWnd()), root.hWnd());
    EXPECT_EQ(WindowsWindow::boundObject(oldFirst), nullptr);

    // A child made again stays in its parent's list, under the same native parent.
    HWND oldSecond = root.second.hWnd();
    // Here only one child is replaced; its place between first and picture must survive.
    root.second.create();
    EXPECT_FALSE(IsWindow(oldSecond));
    EXPECT_EQ(root.second.parent(), &root);
    EXPECT_EQ(root.nextChild(&root.first), &root.second);
    EXPECT_EQ(GetParent(root.second.hWnd()), root.hWnd());
    EXPECT_EQ(pump(), 0);
}

TEST_F(WindowsWindowTest, NoDisplayMeansAClearFailure) {
    headlessRefuseDisplay(":42");
    // setClass stays outside the try block, so that only a failure of create can count as the
    // expected one.
    root.setClass(&windowClass);
    try {
        root.create();
        FAIL() << "created without a display";
    } catch (const Exception& exception) {
        // Only fragments are looked for, the reason and the display's name, which leaves the rest
        // of the wording free.
        EXPECT_NE(exception.message().toStdString().find("Cannot open display"), std::string::npos)
            << exception.message().toStdString();
        EXPECT_NE(exception.message().toStdString().find(":42"), std::string::npos);
    }
}

} // namespace
