// window_texts.exe TITLE: what a test under Wine reads of another program's window. Prints one
// line per child window of the top-level window titled TITLE, in the system's order:
//   CLASS LEFT TOP WIDTH HEIGHT TEXT
// with the rectangle in screen coordinates (the virtual X server's root, where xdotool points)
// and the text as UTF-8. Exit status 1 when no such window exists.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(static_cast<size_t>(bytes - 1));
    return result;
}

BOOL CALLBACK printChild(HWND window, LPARAM) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    // Another process's window: the system sends WM_GETTEXT across.
    wchar_t text[1024] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        2000, nullptr);
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%s %ld %ld %ld %ld %s\n", utf8(className).c_str(), r.left, r.top,
                r.right - r.left, r.bottom - r.top, utf8(text).c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_texts TITLE\n");
        return 2;
    }
    HWND top = FindWindowW(nullptr, argv[1]);
    if (top == nullptr)
        return 1;
    EnumChildWindows(top, printChild, 0);
    std::fflush(stdout);
    return 0;
}
