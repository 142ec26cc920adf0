// The state of the window system of one process: windows, classes, the message queue with its
// timers and quit request, capture and focus, and the display underneath.
#pragma once

#include "platform/linux/display.h"
#include "platform/linux/native_window.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct WindowClassRecord {
    ATOM atom = 0;
    std::u16string name;
    WNDCLASSW info{};
    ControlKind kind = ControlKind::plain;
    bool system = false;
    int windows = 0; // windows of this class alive
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC procedure = nullptr;
    uint64_t due = 0; // milliseconds on the monotonic clock
    uint64_t serial = 0;
};

class WindowSystem {
public:
    static WindowSystem& instance();

    // The display, opened on first use; null with the last error set when it cannot be opened.
    Display* display();
    // The display to use from now on (tests); false while windows exist.
    bool selectDisplay(std::unique_ptr<Display> display, bool headless);
    bool headless() const { return isHeadless; }
    const std::string& displayFailure() const { return failure; }

    NativeWindow* find(HWND handle);
    // As find, with EINVAL as the last error for a handle that names no window.
    NativeWindow* lookUp(HWND handle);
    NativeWindow* windowOf(HDC dc);
    HWND add(std::unique_ptr<NativeWindow> window);
    void remove(NativeWindow* window);
    std::vector<NativeWindow*> windows(); // in creation order

    WindowClassRecord* findClass(LPCWSTR name);
    ATOM addClass(std::unique_ptr<WindowClassRecord> record);
    bool removeClass(WindowClassRecord* record);

    bool isFont(HFONT font) const { return fonts.count(font) != 0; }
    HFONT addFont(const LOGFONTW& logFont);
    bool removeFont(HFONT font);

    // The queue. Posting is safe from any thread.
    void post(const MSG& message);
    void postQuit(int code);
    // The next message that passes the filter, posted messages first, then quit, paint and
    // timers. False when there is none.
    bool retrieve(MSG& message, HWND window, UINT minimum, UINT maximum, bool remove);
    // Milliseconds until the next timer is due (0 when one is due), -1 when there is none.
    int timeUntilNextTimer();
    void discardMessagesFor(HWND window);

    UINT_PTR setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
    bool killTimer(HWND window, UINT_PTR id);
    void killTimersOf(HWND window);

    NativeWindow* capture = nullptr;
    NativeWindow* focus = nullptr;
    // Set whenever the display dispatched input to a window procedure.
    bool inputDispatched = false;

    // Back to the state of a fresh process, for tests: windows, classes, fonts, queue, timers.
    void reset();

private:
    WindowSystem();
    void registerSystemClasses();
    bool nextPaint(MSG& message, HWND window);

    std::unique_ptr<Display> currentDisplay;
    bool opened = false;
    bool isHeadless = false;
    std::string failure;

    std::recursive_mutex lock; // guards handles, queue and quit against posting threads
    std::unordered_map<HWND, std::unique_ptr<NativeWindow>> handles;
    std::unordered_map<HDC, NativeWindow*> contexts;
    uintptr_t nextHandle = 0x10000;
    uint64_t nextSerial = 1;

    std::vector<std::unique_ptr<WindowClassRecord>> classes;
    ATOM nextAtom = 0xC001;
    std::unordered_set<HFONT> fonts;

    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uint64_t nextTimerSerial = 1;
    UINT_PTR nextThreadTimer = 0x7FFF0000;
};

inline WindowSystem& windowSystem() {
    return WindowSystem::instance();
}

uint64_t monotonicMilliseconds();
// Calls the window's current procedure, as SendMessageW does.
LRESULT sendTo(NativeWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
// Case-insensitive comparison of class names (ASCII letters).
bool sameClassName(std::u16string_view a, std::u16string_view b);
std::u16string wideText(LPCWSTR text);
std::string utf8(std::u16string_view text);
std::u16string utf16(std::string_view text);
