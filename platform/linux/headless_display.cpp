// The headless display: windows exist only as the window system's objects.
#include "platform/linux/headless.h"

#include "platform/linux/clipboard.h"
#include "platform/linux/controls.h"
#include "platform/linux/display.h"
#include "platform/linux/dropped_files.h"
#include "platform/linux/input.h"
#include "platform/linux/menus.h"
#include "platform/linux/window_system.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <mutex>

namespace {

// These records sit outside the display object so that the headless functions below can reach
// them. platformUseHeadlessDisplay empties the recorded boxes, dialogs and clipboard;
// headlessRefuseDisplay only exchanges the display and keeps them.
std::vector<HeadlessMessageBox> messageBoxes;
std::string refusedName;
bool refuse = false;
std::deque<std::u16string> fileDialogAnswers;
std::vector<HeadlessFileDialog> fileDialogs;
std::u16string clipboardContent;
// Tells an empty text placed on the clipboard apart from a clipboard that holds no text.
bool clipboardHoldsText = false;

// The change notifications are empty because there are no widgets to keep in step: a test reads
// the state from the NativeWindow itself. The methods with a body record what was asked and give a
// fixed or prepared answer.
class HeadlessDisplay : public Display {
public:
    // Runs when WindowSystem::display first needs the display, not when it is selected. The name
    // is put in quotes: ":9" gives Cannot open display ":9".
    bool open(std::string& failure) override {
        if (refuse) {
            failure = "Cannot open display \"" + refusedName + "\"";
            return false;
        }
        return true;
    }
    void created(NativeWindow&) override {}
    void destroyed(NativeWindow&) override {}
    void geometryChanged(NativeWindow&) override {}
    void visibilityChanged(NativeWindow&) override {}
    void textChanged(NativeWindow&) override {}
    void checkChanged(NativeWindow&) override {}
    void itemsChanged(NativeWindow&) override {}
    void selectionChanged(NativeWindow&) override {}
    void trackbarChanged(NativeWindow&) override {}
    void focusChanged(NativeWindow*) override {}
    void painted(NativeWindow&, const RECT&) override {}

    void menuChanged(NativeWindow&) override {}
    void acceptFilesChanged(NativeWindow&) override {}
    bool fileDialog(const FileDialogRequest& request, std::u16string& chosen) override {
        // Recorded before an answer is looked for, so a cancelled dialog is listed too.
        fileDialogs.push_back(
            HeadlessFileDialog{request.owner == nullptr ? nullptr : request.owner->handle,
                               request.save, request.title, request.initialName});
        if (fileDialogAnswers.empty())
            return false;
        // Answers are used up in the order they were queued. An empty one is also taken from the
        // queue and cancels just this dialog.
        chosen = fileDialogAnswers.front();
        fileDialogAnswers.pop_front();
        return !chosen.empty();
    }
    void setClipboardText(std::u16string_view text) override {
        clipboardContent = text;
        clipboardHoldsText = true;
    }
    bool clipboardText(std::u16string& text) override {
        text = clipboardContent;
        return clipboardHoldsText;
    }

    int comboBoxHeight(NativeWindow&) override { return 24; }
    SIZE measureText(NativeWindow*, std::u16string_view text) override {
        // Counts code units, not characters: "abc" is 24 x 16, and a surrogate pair is 16 wide.
        return SIZE{static_cast<LONG>(8 * text.size()), 16};
    }
    LOGFONTW messageFont() override {
        LOGFONTW font{};
        font.lfHeight = -16;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = DEFAULT_CHARSET;
        const char16_t face[] = u"Headless";
        // std::end lies past the terminating null, so nine units are copied for the eight letters
        // and the name is terminated.
        std::copy(std::begin(face), std::end(face), font.lfFaceName);
        return font;
    }
    int messageBox(NativeWindow* owner, std::u16string_view text, std::u16string_view caption,
                   UINT type) override {
        messageBoxes.push_back(HeadlessMessageBox{owner == nullptr ? nullptr : owner->handle,
                                                  std::u16string(text), std::u16string(caption),
                                                  type});
        return IDOK;
    }

    // The timeout is in milliseconds, and a negative one means no timer is running, as
    // timeUntilNextTimer reports it. True is returned after a wake and after the time has run out
    // alike, so it does not say that a message is there.
    bool wait(int timeout) override {
        if (timeout < 0)
            return false; // only a test's own thread could post, and tests do not wait on one
        std::unique_lock<std::mutex> guard(lock);
        // The predicate catches a wake that came before the wait began and ignores spurious
        // wakeups.
        woken.wait_for(guard, std::chrono::milliseconds(timeout), [this] { return wakened; });
        // Uses up the wake; left set, it would make the next wait return at once.
        wakened = false;
        return true;
    }
    void pump() override {}
    void wake() override {
        // The flag changes under the lock, so a waiter cannot miss it between testing the flag and
        // falling asleep.
        std::lock_guard<std::mutex> guard(lock);
        wakened = true;
        woken.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable woken;
    bool wakened = false;
};

// A null handle stands for the focus. The result is null when nothing has the focus or the
// handle's window is gone, so callers must test it.
NativeWindow* target(HWND handle) {
    WindowSystem& system = windowSystem();
    return handle == nullptr ? system.focus : system.find(handle);
}

} // namespace

std::unique_ptr<Display> makeHeadlessDisplay() {
    return std::make_unique<HeadlessDisplay>();
}

void platformUseHeadlessDisplay() {
    WindowSystem& system = windowSystem();
    // Must come before selectDisplay, which refuses to exchange the display while a window exists.
    system.reset();
    resetMenus();
    resetClipboard();
    resetDroppedFiles();
    messageBoxes.clear();
    fileDialogAnswers.clear();
    fileDialogs.clear();
    clipboardContent.clear();
    clipboardHoldsText = false;
    refuse = false;
    system.selectDisplay(makeHeadlessDisplay(), true);
}

void headlessRefuseDisplay(const char* name) {
    refuse = true;
    refusedName = name == nullptr ? "" : name;
    // The fresh display is not open yet, so the next call of display() runs open and meets the
    // flag. This needs a state without windows, since selectDisplay otherwise keeps the present
    // display.
    windowSystem().selectDisplay(makeHeadlessDisplay(), true);
}

void headlessMouse(HWND window, UINT message, int x, int y, WPARAM flags) {
    routeMouse(windowSystem().find(window), message, x, y, flags);
}

namespace {

// Left-button messages at the middle of the window, each with its button flags.
void clickMiddle(HWND window, std::initializer_list<UINT> messages) {
    NativeWindow* w = windowSystem().find(window);
    if (w == nullptr)
        return;
    // The middle is rounded down: a window of 101 x 40 is clicked at (50, 20). A release carries
    // no button flag because the button is already up by then.
    for (UINT message : messages)
        headlessMouse(window, message, w->width / 2, w->height / 2,
                      message == WM_LBUTTONUP ? 0 : MK_LBUTTON);
}

} // namespace

void headlessClick(HWND window) {
    clickMiddle(window, {WM_LBUTTONDOWN, WM_LBUTTONUP});
}

void headlessDoubleClick(HWND window) {
    // As Windows sends it: press, release, double click, release.
    clickMiddle(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
}

void headlessType(HWND window, const std::u16string& text) {
    for (char16_t c : text)
        headlessChar(window, c);
}

void headlessMoveSlider(HWND trackbar, int position) {
    NativeWindow* window = windowSystem().find(trackbar);
    // A handle of another kind of control is ignored, as the trackbar fields mean nothing there.
    if (window != nullptr && window->kind == ControlKind::trackbar)
        trackbarUserMove(*window, position);
}

void headlessSelect(HWND comboBox, int index) {
    NativeWindow* window = windowSystem().find(comboBox);
    if (window != nullptr && window->kind == ControlKind::comboBox)
        comboBoxUserSelect(*window, index);
}

void headlessKey(HWND window, int virtualKey) {
    NativeWindow* w = target(window);
    if (w == nullptr)
        return;
    // The handler of the key press may destroy the window or move the focus. Keeping the handle
    // sends the release to the window that got the press, and only if it still exists.
    HWND handle = w->handle;
    sendTo(w, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
    // As in Windows' WM_KEYUP, the top two bits say that the key was down before and is now
    // released; the low word is a repeat count of 1.
    if ((w = windowSystem().find(handle)) != nullptr)
        sendTo(w, WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(0xC0000001u));
}

void headlessChar(HWND window, WCHAR character) {
    if (NativeWindow* w = target(window))
        sendTo(w, WM_CHAR, static_cast<WPARAM>(character), 1);
}

void headlessClose(HWND window) {
    if (NativeWindow* w = windowSystem().find(window))
        sendTo(w, WM_CLOSE, 0, 0);
}

void headlessResize(HWND window, int width, int height) {
    NativeWindow* w = windowSystem().find(window);
    if (w == nullptr)
        return;
    // The new size is stored before WM_SIZE goes out, so a handler that reads the window's size
    // sees the new one. Negative sizes become 0, and the whole client area is marked for painting.
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    w->update = RECT{0, 0, w->width, w->height};
    sendTo(w, WM_SIZE, 0, MAKELPARAM(w->width, w->height));
    // Looked up again because the WM_SIZE handler may have destroyed the window.
    if ((w = windowSystem().find(window)) != nullptr)
        sendTo(w, WM_EXITSIZEMOVE, 0, 0);
}

DWORD headlessPaintedPixel(HWND window, int x, int y) {
    NativeWindow* w = windowSystem().find(window);
    if (w == nullptr || x < 0 || y < 0 || x >= w->width || y >= w->height)
        return 0xFFFFFFFFu;
    // The pixels are made by painting, not by resizing, so they can be missing or smaller than the
    // window.
    if (x >= w->pixelsWidth || y >= w->pixelsHeight)
        return 0;
    // Rows follow each other without gaps: with a width of 100, (3, 2) is element 203.
    return w->pixels[static_cast<size_t>(y) * w->pixelsWidth + x];
}

std::vector<HeadlessMessageBox> headlessMessageBoxes() {
    // A copy, so a list taken earlier does not grow with later boxes.
    return messageBoxes;
}

bool headlessChooseMenuItem(HWND window, UINT id) {
    return chooseMenuItem(windowSystem().find(window), id);
}

void headlessAnswerFileDialog(const std::u16string& path) {
    fileDialogAnswers.push_back(path);
}

std::vector<HeadlessFileDialog> headlessFileDialogs() {
    return fileDialogs;
}

std::u16string headlessClipboardText() {
    return clipboardContent;
}

bool headlessDropFiles(HWND window, const std::vector<std::u16string>& files) {
    return deliverDroppedFiles(windowSystem().find(window), files);
}
