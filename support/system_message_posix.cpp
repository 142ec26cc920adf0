// The system's text for an error code on Linux and other POSIX systems: errno values are the
// codes, and the C library describes them.
#ifndef _WIN32

#include "support/exception.h"

#include <cerrno>
#include <climits>
#include <cstring>

DWORD lastError() {
    return static_cast<DWORD>(errno);
}

void setLastError(DWORD code) {
    errno = static_cast<int>(code);
}

namespace {

// The C library's own description of an errno value, or null when it has none. The texts are
// static, so strings can refer to them without copying.
const char* describe(int code) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return strerrordesc_np(code);
#else
    static thread_local char text[256];
    if (strerror_r(code, text, sizeof text) != 0 || std::strncmp(text, "Unknown error", 13) == 0)
        return nullptr;
    return text;
#endif
}

} // namespace

String systemMessage(DWORD code) {
    if (code == 0)
        code = E_FAIL;
    // errno has no value for an unspecified failure; this is the system's usual wording.
    if (code == E_FAIL)
        return String("Unspecified error");
    if (code == E_OUTOFMEMORY)
        code = ENOMEM;
    const char* text =
        code <= static_cast<DWORD>(INT_MAX) ? describe(static_cast<int>(code)) : nullptr;
    if (text == nullptr) {
        // As a failed lookup reports itself: the code it leaves as the last error.
        setLastError(EINVAL);
        return "FormatMessage failed: " + String(Hex(lastError()));
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return String(text);
#else
    return String(std::string(text));
#endif
}

#endif
