/*
 * Keeps the windows, classes, fonts, timers and posted messages in one object, beside text
 * conversions and helpers for the window tree. A window enters through add, is found again by its
 * handle and gets its messages through sendTo, which calls its procedure directly. Posted messages
 * wait in a queue, while retrieve makes paint and timer messages on demand from update rectangles
 * and due times. The display is opened when first needed and can be exchanged only while no window
 * exists. A recursive lock guards the handle maps, the queue and the quit request.
 */
#include "platform/linux/window_system.h"

#include "platform/linux/controls.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

// The monotonic clock keeps timers steady when the time of day is changed. Parts of a millisecond
// are cut off.
uint64_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Folds only the ASCII letters, independent of the locale: "BUTTON" matches "Button", but accented
// letters must agree exactly.
bool sameClassName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::u16string wideText(LPCWSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text);
}

std::string utf8(std::u16string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low
            // half is then skipped so that it is not taken for a lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD; // a lone surrogate cannot be shown
        }
        if (c < 0x80) {
            result += char(c);
        } else if (c < 0x800) {
            // Six bits go into each following byte and the rest into the first: U+00E9 becomes C3
            // A9.
            result += char(0xC0 | (c >> 6));
            result += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += char(0xE0 | (c >> 12));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        } else {
            result += char(0xF0 | (c >> 18));
            result += char(0x80 | ((c >> 12) & 0x3F));
            result += char(0x80 | ((c >> 6) & 0x3F));
            result += char(0x80 | (c & 0x3F));
        }
    }
    return result;
}

std::u16string utf16(std::string_view text) {
    std::u16string result;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        // The high bits of the first byte give the length of the sequence. A byte that cannot
        // start one gives 0, and a sequence cut off by the end of the text is treated alike: one
        // U+FFFD for this byte, then on to the next. E2 82 at the end thus gives two.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;
        } else {
            // The mask removes the length marker: 0x1F for two bytes, 0x0F for three, 0x07 for
            // four.
            c = length == 1 ? b : b & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += length;
        }
        if (c >= 0x10000) {
            // The reverse of the joining in utf8: 0x1F600 leaves 0xF600, which splits into D83D
            // and DE00.
            result += char16_t(0xD800 + ((c - 0x10000) >> 10));
            result += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            result += char16_t(c);
        }
    }
    return result;
}

// Follows parents only, so a hidden owner does not hide the windows it owns. A null window counts
// as shown.
bool shownOnScreen(const NativeWindow* window) {
    for (; window != nullptr; window = window->parent)
        if (!window->visible())
            return false;
    return true;
}

POINT offsetInTopLevel(const NativeWindow* window) {
    POINT offset{0, 0};
    // Stops at the top level, whose own position is on the screen and must not be added. A button
    // at (10, 5) in a panel at (100, 50) gives (110, 55).
    for (; window != nullptr && window->isChild() && window->parent != nullptr;
         window = window->parent) {
        offset.x += window->x;
        offset.y += window->y;
    }
    return offset;
}

// An owned window is not a child and so is its own top level.
NativeWindow* topLevelOf(NativeWindow* window) {
    while (window != nullptr && window->isChild() && window->parent != nullptr)
        window = window->parent;
    return window;
}

// The procedure may destroy the window before this returns, so a caller that goes on using the
// window must find it again by its handle. Without a window or procedure the result is 0.
LRESULT sendTo(NativeWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr || window->procedure == nullptr)
        return 0;
    return window->procedure(window->handle, message, wParam, lParam);
}

WindowSystem& WindowSystem::instance() {
    static WindowSystem system;
    return system;
}

WindowSystem::WindowSystem() {
    registerSystemClasses();
}

// Runs in the constructor and again in reset, each time before other classes are added.
void WindowSystem::registerSystemClasses() {
    struct SystemClass {
        const char16_t* name;
        ATOM atom;
        ControlKind kind;
        WNDPROC procedure;
        UINT style;
    };
    // The atoms Windows gives its own control classes; the trackbar is a registered class.
    // Statics and edits take double clicks (STN_DBLCLK, selecting a word), as on Windows.
    static const SystemClass systemClasses[] = {
        {u"Button", 0x0080, ControlKind::button, buttonProcedure, CS_PARENTDC},
        {u"Edit", 0x0081, ControlKind::edit, editProcedure, CS_PARENTDC | CS_DBLCLKS},
        {u"Static", 0x0082, ControlKind::staticText, staticProcedure, CS_PARENTDC | CS_DBLCLKS},
        {u"ComboBox", 0x0085, ControlKind::comboBox, comboBoxProcedure, CS_PARENTDC},
        {TRACKBAR_CLASSW, 0xC000, ControlKind::trackbar, trackbarProcedure, CS_PARENTDC},
    };
    for (const SystemClass& c : systemClasses) {
        auto record = std::make_unique<WindowClassRecord>();
        record->atom = c.atom;
        record->name = c.name;
        record->kind = c.kind;
        record->system = true;
        // routeMouse reads CS_DBLCLKS from here to decide whether a double click is passed on.
        record->info.style = c.style;
        record->info.lpfnWndProc = c.procedure;
        classes.push_back(std::move(record));
    }
}

Display* WindowSystem::display() {
    if (!currentDisplay)
        currentDisplay = makeGtkDisplay();
    // A failed opening leaves opened false, so the next call tries again. The reason stays in
    // failure until then.
    if (!opened) {
        failure.clear();
        opened = currentDisplay->open(failure);
        if (!opened) {
            // The last error is carried in errno here, for Win32 codes too.
            errno = static_cast<int>(ERROR_CANNOT_OPEN_DISPLAY);
            return nullptr;
        }
    }
    return currentDisplay.get();
}

bool WindowSystem::selectDisplay(std::unique_ptr<Display> display, bool headless) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Windows may hold the present display's data in native, which another display could not use.
    if (!handles.empty())
        return false;
    isHeadless = headless;
    currentDisplay = std::move(display);
    // The new display is opened by the next call of display(), not here.
    opened = false;
    return true;
}

// The map owns the window: the pointer holds only until remove or reset, so keep the handle across
// anything that may destroy it.
NativeWindow* WindowSystem::find(HWND handle) {
    if (handle == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = handles.find(handle);
    return found == handles.end() ? nullptr : found->second.get();
}

// Like find, but an unknown or null handle also sets the last error.
NativeWindow* WindowSystem::lookUp(HWND handle) {
    NativeWindow* window = find(handle);
    if (window == nullptr)
        errno = EINVAL;
    return window;
}

// An HDC is the address of the DeviceContext inside its window. It is looked up as a key and not
// followed, so an unknown value gives null.
NativeWindow* WindowSystem::windowOf(HDC dc) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto found = contexts.find(dc);
    return found == contexts.end() ? nullptr : found->second;
}

HWND WindowSystem::add(std::unique_ptr<NativeWindow> window) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Handles are never reused, so a stale handle can never reach another window.
    HWND handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 4;
    window->handle = handle;
    window->serial = nextSerial++;
    window->dc.window = window.get();
    // Must be done before the move below, which leaves window empty.
    contexts[reinterpret_cast<HDC>(&window->dc)] = window.get();
    handles[handle] = std::move(window);
    return handle;
}

void WindowSystem::remove(NativeWindow* window) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The key lies inside the window, so it has to be taken before the next line deletes the
    // window. Only the two maps change here: links from a parent or owner, queued messages and
    // timers are left to the caller.
    contexts.erase(reinterpret_cast<HDC>(&window->dc));
    handles.erase(window->handle);
}

std::vector<NativeWindow*> WindowSystem::windows() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<NativeWindow*> result;
    for (auto& entry : handles)
        result.push_back(entry.second.get());
    // Creation order puts parents before their children; nextPaint paints in this order and reset
    // walks it backwards.
    std::sort(result.begin(), result.end(),
              [](NativeWindow* a, NativeWindow* b) { return a->serial < b->serial; });
    return result;
}

WindowClassRecord* WindowSystem::findClass(LPCWSTR name) {
    if (name == nullptr)
        return nullptr;
    // A class may be named by its atom, a small number in place of a pointer. This must be tested
    // first, since reading it as text would follow an invalid address.
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        for (auto& record : classes)
            if (record->atom == atom)
                return record.get();
        return nullptr;
    }
    for (auto& record : classes)
        if (sameClassName(record->name, name))
            return record.get();
    return nullptr;
}

// Does not look for a class of the same name; findClass would return the one added first.
ATOM WindowSystem::addClass(std::unique_ptr<WindowClassRecord> record) {
    record->atom = nextAtom++;
    ATOM atom = record->atom;
    classes.push_back(std::move(record));
    return atom;
}

bool WindowSystem::removeClass(WindowClassRecord* record) {
    auto found = std::find_if(classes.begin(), classes.end(),
                              [record](auto& r) { return r.get() == record; });
    if (found == classes.end())
        return false;
    // Deletes the record. Windows point to their class without owning it, so none of this class
    // may be left.
    classes.erase(found);
    return true;
}

// The handle is the Font's address, and the set tells which handles are still valid.
HFONT WindowSystem::addFont(const LOGFONTW& logFont) {
    Font* font = new Font{logFont};
    HFONT handle = reinterpret_cast<HFONT>(font);
    fonts.insert(handle);
    return handle;
}

bool WindowSystem::removeFont(HFONT font) {
    // Erasing first makes an unknown or already removed handle fail here and not be deleted.
    if (fonts.erase(font) == 0)
        return false;
    delete reinterpret_cast<Font*>(font);
    return true;
}

void WindowSystem::post(const MSG& message) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        queue.push_back(message);
    }
    // Done after the lock is released, so a display that takes its own lock in wake does not hold
    // both. A display that is not open has nobody waiting.
    if (currentDisplay && opened)
        currentDisplay->wake();
}

void WindowSystem::postQuit(int code) {
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // A flag and not a queued message, so that messages posted later still come before the
        // quit. A second request replaces the code of one not yet fetched.
        quitPending = true;
        quitCode = code;
    }
    if (currentDisplay && opened)
        currentDisplay->wake();
}

namespace {

// Two zeros mean no filter, as for GetMessageW.
bool inRange(UINT message, UINT minimum, UINT maximum) {
    return (minimum == 0 && maximum == 0) || (message >= minimum && message <= maximum);
}

} // namespace

// The update rectangle is left as it is, so the same WM_PAINT is offered again until painting
// empties it. A hidden window keeps its rectangle and is painted once it is shown.
bool WindowSystem::nextPaint(MSG& message, HWND window) {
    for (NativeWindow* w : windows()) {
        if (window != nullptr && w->handle != window)
            continue;
        if (w->update.left < w->update.right && w->update.top < w->update.bottom &&
            shownOnScreen(w) && !w->destroying) {
            message.hwnd = w->handle;
            message.message = WM_PAINT;
            return true;
        }
    }
    return false;
}

// Sources are asked in a fixed order: posted messages, quit, paint, then timers, so a steady flow
// of posted messages holds back the rest. With remove false, nothing is used up and the next call
// finds the same message. The quit request ignores the window filter.
bool WindowSystem::retrieve(MSG& message, HWND window, UINT minimum, UINT maximum, bool remove) {
    message = MSG{};
    message.time = static_cast<DWORD>(monotonicMilliseconds());
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto i = queue.begin(); i != queue.end(); ++i) {
            if ((window == nullptr || i->hwnd == window) && inRange(i->message, minimum, maximum)) {
                message = *i;
                if (remove)
                    queue.erase(i);
                return true;
            }
        }
        // The quit request comes when no posted message is left.
        if (quitPending && inRange(WM_QUIT, minimum, maximum)) {
            message.message = WM_QUIT;
            message.wParam = static_cast<WPARAM>(quitCode);
            if (remove)
                quitPending = false;
            return true;
        }
    }
    if (inRange(WM_PAINT, minimum, maximum) && nextPaint(message, window))
        return true;
    if (!inRange(WM_TIMER, minimum, maximum))
        return false;
    uint64_t now = monotonicMilliseconds();
    Timer* next = nullptr;
    for (Timer& timer : timers) {
        if (timer.due > now || (window != nullptr && timer.window != window))
            continue;
        // The timer longest overdue wins; among equal due times, the one set first.
        if (next == nullptr || timer.due < next->due ||
            (timer.due == next->due && timer.serial < next->serial))
            next = &timer;
    }
    if (next == nullptr)
        return false;
    message.hwnd = next->window;
    message.message = WM_TIMER;
    message.wParam = next->id;
    message.lParam = reinterpret_cast<LPARAM>(next->procedure);
    // Expirations that were missed meanwhile are not made up for: one message, next period.
    if (remove)
        next->due = now + next->elapse;
    return true;
}

// Gives milliseconds for the display's wait: -1 without timers, 0 when one is already due. The cap
// keeps the value within an int.
int WindowSystem::timeUntilNextTimer() {
    if (timers.empty())
        return -1;
    uint64_t now = monotonicMilliseconds();
    uint64_t earliest = UINT64_MAX;
    for (const Timer& timer : timers)
        earliest = std::min(earliest, timer.due);
    return earliest <= now ? 0 : static_cast<int>(std::min<uint64_t>(earliest - now, 1u << 30));
}

// A null window would remove the messages posted without a window.
void WindowSystem::discardMessagesFor(HWND window) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [window](const MSG& m) { return m.hwnd == window; }),
                queue.end());
}

UINT_PTR WindowSystem::setTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    // As on Windows: shorter periods are raised to 10 ms, longer ones capped.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    // Without a window, the id counts only if it names such a timer already running, which is then
    // restarted. Otherwise a new number is given, and the caller must use the returned one.
    if (window == nullptr) {
        auto existing = std::find_if(timers.begin(), timers.end(), [id](const Timer& t) {
            return t.window == nullptr && t.id == id;
        });
        if (id == 0 || existing == timers.end())
            id = nextThreadTimer++;
    }
    Timer timer;
    timer.window = window;
    timer.id = id;
    timer.elapse = elapse;
    timer.procedure = procedure;
    timer.due = monotonicMilliseconds() + elapse;
    timer.serial = nextTimerSerial++;
    for (Timer& existing : timers) {
        if (existing.window == window && existing.id == id) {
            // The serial is replaced too, so a restarted timer goes behind others due at the same
            // moment.
            existing = timer; // setting a timer again restarts it
            return window == nullptr || id != 0 ? id : 1;
        }
    }
    timers.push_back(timer);
    // A window's timer may have the id 0, but a result of 0 would read as failure, so 1 is
    // returned. The timer itself keeps the id 0.
    return window == nullptr || id != 0 ? id : 1;
}

// As WM_TIMER is made only when fetched, no expiry of the timer is left in the queue.
bool WindowSystem::killTimer(HWND window, UINT_PTR id) {
    auto found = std::find_if(timers.begin(), timers.end(), [window, id](const Timer& t) {
        return t.window == window && t.id == id;
    });
    if (found == timers.end())
        return false;
    timers.erase(found);
    return true;
}

void WindowSystem::killTimersOf(HWND window) {
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [window](const Timer& t) { return t.window == window; }),
                 timers.end());
}

// Windows get no messages here. The display is told of each one while the window objects still
// exist; only then are they deleted. The handle counter goes on, so handles from before find
// nothing afterwards.
void WindowSystem::reset() {
    // Children were made after their parents: destroy them first.
    std::vector<NativeWindow*> all = windows();
    for (auto i = all.rbegin(); i != all.rend(); ++i)
        if (currentDisplay && opened)
            currentDisplay->destroyed(**i);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        contexts.clear();
        handles.clear();
        queue.clear();
        quitPending = false;
        quitCode = 0;
    }
    timers.clear();
    // Classes go after the windows that point to them, and the built-in ones are then registered
    // afresh.
    classes.clear();
    registerSystemClasses();
    for (HFONT font : fonts)
        delete reinterpret_cast<Font*>(font);
    fonts.clear();
    // Both would otherwise point to deleted windows.
    capture = nullptr;
    focus = nullptr;
    inputDispatched = false;
}
