// The system's text for an error code on Windows: GetLastError codes and HRESULTs, described by
// FormatMessageW.
#ifdef _WIN32

#include "support/exception.h"

#include <windows.h>

DWORD lastError() {
    return GetLastError();
}

void setLastError(DWORD code) {
    SetLastError(code);
}

String systemMessage(DWORD code) {
    if (code == 0)
        code = static_cast<DWORD>(E_FAIL);
    // The system allocates the text; it goes back with LocalFree on every way out, the
    // conversion's failure included.
    struct SystemText {
        LPWSTR text = nullptr;
        ~SystemText() { LocalFree(text); }
    } buffer;
    DWORD units = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer.text), 0, nullptr);
    if (units == 0 || buffer.text == nullptr)
        return "FormatMessage failed: " + String(Hex(GetLastError()));
    // Exactly as the system gives it, its closing line break included.
    return String(reinterpret_cast<const WideChar*>(buffer.text));
}

#endif
