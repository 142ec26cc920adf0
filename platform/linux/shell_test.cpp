// Menus, file dialogs, the clipboard and dropped files on the headless display.
#include "platform/linux/platform_fixture.h"

#include <cstring>
#include <string>

namespace {

class ShellTest : public PlatformTest {
protected:
    // File > (Open = 101, separator, Save = 102), View > (Zoom = 201, checked)
    HMENU menuBar() {
        // Builds the bar from the bottom up: the submenus exist first, because a popup item refers
        // to its submenu by handle.
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        HMENU view = CreatePopupMenu();
        // The ampersand marks the access key, and the text after the tab is the shortcut shown at
        // the right.
        EXPECT_TRUE(AppendMenuW(file, MF_STRING, 101, u"&Open...\tCtrl+O"));
        EXPECT_TRUE(AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(AppendMenuW(file, MF_STRING, 102, u"&Save"));
        EXPECT_TRUE(AppendMenuW(view, MF_STRING | MF_CHECKED, 201, u"&Zoom"));
        // With MF_POPUP the id argument holds the submenu's handle instead of a command.
        EXPECT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File"));
        EXPECT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), u"&View"));
        return bar;
    }

    static std::u16string text(HGLOBAL memory) {
        auto* characters = static_cast<const char16_t*>(GlobalLock(memory));
        // Copied before the block is unlocked, since the pointer holds only while it is locked. A
        // handle that cannot be locked gives an empty string.
        std::u16string result = characters == nullptr ? u"" : characters;
        GlobalUnlock(memory);
        return result;
    }

    static HGLOBAL block(std::u16string_view content) {
        // One character more than the text, for the terminator, which a string_view need not have:
        // "early" takes (5 + 1) * 2 = 12 bytes. The caller owns the block until the clipboard
        // accepts it.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (content.size() + 1) * sizeof(char16_t));
        auto* characters = static_cast<char16_t*>(GlobalLock(memory));
        std::memcpy(characters, content.data(), content.size() * sizeof(char16_t));
        characters[content.size()] = 0;
        GlobalUnlock(memory);
        return memory;
    }
};

TEST_F(ShellTest, MenuChoicesArriveAsCommandsAndGreyedItemsCannotBeChosen) {
    HWND window = topLevel();
    HMENU bar = menuBar();
    ASSERT_TRUE(SetMenu(window, bar));
    EXPECT_EQ(GetMenu(window), bar);

    EXPECT_TRUE(headlessChooseMenuItem(window, 102));
    std::vector<Received> commands = only(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 102);
    EXPECT_EQ(HIWORD(commands[0].wParam), 0); // from a menu, not a control
    EXPECT_EQ(commands[0].lParam, 0);

    // EnableMenuItem returns the state from before the call, so greying reports MF_ENABLED here
    // and enabling reports MF_GRAYED further down.
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_FALSE(headlessChooseMenuItem(window, 102));
    EXPECT_FALSE(headlessChooseMenuItem(window, 999)); // no such item
    EXPECT_FALSE(headlessChooseMenuItem(window, 0));   // the separator is no command
    // The count still stands at 1, so none of the three refused choices sent a command.
    EXPECT_EQ(only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(EnableMenuItem(bar, 102, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_TRUE(headlessChooseMenuItem(window, 102));
}

TEST_F(ShellTest, CheckMarksAreFoundInSubmenusByCommandOrPosition) {
    HWND window = topLevel();
    HMENU bar = menuBar();
    SetMenu(window, bar);
    // Command 201 sits in the View submenu, yet it is asked for through the bar: a lookup by
    // command searches downwards.
    EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(bar, 201, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    // By position in the bar: the second item is the View submenu.
    EXPECT_NE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_POPUP, 0u);
    // An unknown item gives -1, which cannot be mistaken for a previous state such as
    // MF_UNCHECKED, which is 0.
    EXPECT_EQ(CheckMenuItem(bar, 555, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(GetMenuState(bar, 7, MF_BYPOSITION), static_cast<UINT>(-1));
}

TEST_F(ShellTest, DestroyedMenusAndBadHandlesAreRefused) {
    HWND window = topLevel();
    HMENU bar = menuBar();
    SetMenu(window, bar);
    EXPECT_TRUE(DestroyMenu(bar));
    // The window must not keep the handle of a destroyed bar.
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_FALSE(headlessChooseMenuItem(window, 101));
    EXPECT_FALSE(AppendMenuW(bar, MF_STRING, 1, u"x"));
    EXPECT_FALSE(DestroyMenu(bar));
    // A submenu must exist; a child window takes no menu bar.
    HMENU other = CreateMenu();
    EXPECT_FALSE(AppendMenuW(other, MF_POPUP, 0x1234, u"Nothing"));
    HWND button = child(window, WC_BUTTONW, BS_PUSHBUTTON, 0, 0, 10, 10);
    EXPECT_FALSE(SetMenu(button, other));
    // The client area stays the size asked for, whatever the bar.
    SetMenu(window, other);
    RECT client{};
    GetClientRect(window, &client);
    // 300 by 200 is what topLevel() asked for, so the menu bar takes nothing from the client area.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(ShellTest, FileDialogsFillTheBufferAsWindowsDoes) {
    HWND window = topLevel();
    // Serves both ways: the name offered when the dialog opens, then the path chosen.
    WCHAR file[64] = u"start.png";
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = window;
    // Pairs of description and pattern, each string ended by a null. The literal's own terminator
    // supplies the extra null that ends the list.
    request.lpstrFilter = u"Pictures\0*.png;*.jpg\0All files\0*.*\0";
    request.lpstrFile = file;
    request.nMaxFile = 64;
    request.lpstrTitle = u"Save outputs as";
    request.lpstrDefExt = u"png";
    request.Flags = OFN_OVERWRITEPROMPT;

    // One answer given to the dialog and what must come of it. A null file means that the buffer
    // and offsets are not checked.
    struct Case {
        const char16_t* answer;
        BOOL result;
        const char16_t* file;
        WORD nameOffset;
        WORD extensionOffset;
    };
    // In "/tmp/dir.x/out.png" the name starts at index 11 and the extension at 15, after the dot.
    // The dot at index 8 belongs to the directory, so the second answer still counts as having no
    // extension.
    const Case cases[] = {
        {u"/tmp/dir.x/out.png", TRUE, u"/tmp/dir.x/out.png", 11, 15},
        {u"/tmp/dir.x/out", TRUE, u"/tmp/dir.x/out.png", 11, 15}, // default extension added
        {u"", FALSE, nullptr, 0, 0},                              // cancelled
    };
    for (const Case& c : cases) {
        // Narrows the answer one character at a time, which is enough for the ASCII paths used
        // here.
        SCOPED_TRACE(
            std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer)));
        // The answer has to be in place before the dialog function is called.
        headlessAnswerFileDialog(c.answer);
        EXPECT_EQ(GetSaveFileNameW(&request), c.result);
        // Zero also after a cancel: that is how a caller tells a cancelled dialog from a failed
        // one.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.file != nullptr) {
            EXPECT_EQ(std::u16string(file), c.file);
            EXPECT_EQ(request.nFileOffset, c.nameOffset);
            EXPECT_EQ(request.nFileExtension, c.extensionOffset);
        }
    }
    std::vector<HeadlessFileDialog> shown = headlessFileDialogs();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].save);
    EXPECT_EQ(shown[0].owner, window);
    EXPECT_EQ(shown[0].title, u"Save outputs as");
    // Only the first dialog starts from this name, because the later ones reuse the buffer holding
    // the previous result.
    EXPECT_EQ(shown[0].initialName, u"start.png");

    // Too long for the buffer: the size needed is left in its first character.
    WCHAR small[8] = u"";
    request.lpstrFile = small;
    request.nMaxFile = 8;
    headlessAnswerFileDialog(u"/a/longer/name.png");
    EXPECT_FALSE(GetOpenFileNameW(&request));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The path has 18 characters, and one more for the terminator makes 19.
    EXPECT_EQ(small[0], 19);
    EXPECT_FALSE(headlessFileDialogs().back().save);
}

TEST_F(ShellTest, ClipboardTextReachesTheDisplayWhenClosed) {
    HWND window = topLevel();
    // Closed: nothing may be placed.
    HGLOBAL early = block(u"early");
    // A refused block stays with the caller, which is why it is freed here. The block accepted
    // below is not freed by the test, because the clipboard owns it from then on.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, early), nullptr);
    GlobalFree(early);

    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_FALSE(OpenClipboard(window)); // one opener at a time
    EXPECT_TRUE(EmptyClipboard());
    HGLOBAL memory = block(u"torvane-batch --hue 1.5 'a b.png'");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, memory), memory);
    EXPECT_EQ(headlessClipboardText(), u""); // not before it is closed
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(headlessClipboardText(), u"torvane-batch --hue 1.5 'a b.png'");

    // Opening without a window is allowed, and the text has outlived the close.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(text(GetClipboardData(CF_UNICODETEXT)), u"torvane-batch --hue 1.5 'a b.png'");
    // No CF_TEXT version is derived from the Unicode text.
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
}

TEST_F(ShellTest, GlobalMemoryCountsLocksAndRefusesFreedBlocks) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), 10u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[9], 0);
    // A second lock gives the same address and raises the count to 2, so it takes two unlocks to
    // release the block.
    EXPECT_EQ(GlobalLock(memory), bytes);
    EXPECT_TRUE(GlobalUnlock(memory));  // still locked once
    EXPECT_FALSE(GlobalUnlock(memory)); // now unlocked
    // GlobalUnlock also returns FALSE when it fails; a last error of 0 says that the block is
    // simply no longer locked.
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalLock(memory), nullptr);
    EXPECT_EQ(GlobalFree(memory), memory); // a freed block comes back as the failure
}

TEST_F(ShellTest, DroppedFilesGoToTheNearestWindowThatAcceptsThem) {
    HWND window = topLevel();
    HWND button = child(window, WC_BUTTONW, BS_PUSHBUTTON, 0, 0, 10, 10);
    // Both the button and its parent are candidates here, and neither has been set to accept
    // files.
    EXPECT_FALSE(headlessDropFiles(button, {u"/p/a.png"})); // nobody accepts files yet
    DragAcceptFiles(window, TRUE);
    ASSERT_TRUE(headlessDropFiles(button, {u"/p/a.png", u"/p/ünï.jpg"}));
    std::vector<Received> drops = only(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    // Dropped on the button, but delivered to its parent, the first window upwards that accepts
    // files.
    EXPECT_EQ(drops[0].window, window);
    auto drop = reinterpret_cast<HDROP>(drops[0].wParam);
    // This index asks for the number of files instead of a name.
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // Without a buffer the length is returned, not counting the terminator.
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 10u);
    WCHAR name[32];
    EXPECT_EQ(DragQueryFileW(drop, 1, name, 32), 10u);
    EXPECT_EQ(std::u16string(name), u"/p/ünï.jpg");
    WCHAR cut[4];
    // Four characters of room hold three of the path and the terminator.
    EXPECT_EQ(DragQueryFileW(drop, 0, cut, 4), 3u);
    EXPECT_EQ(std::u16string(cut), u"/p/");
    EXPECT_EQ(DragQueryFileW(drop, 2, name, 32), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u); // finished: gone

    // Acceptance can be withdrawn again, after which even a drop straight on the window is
    // refused.
    DragAcceptFiles(window, FALSE);
    EXPECT_FALSE(headlessDropFiles(window, {u"/p/a.png"}));
}

} // namespace
