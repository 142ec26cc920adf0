// Errors, the tick count and critical sections.
#include "platform/linux/window_system.h"

#include <cerrno>

// The last error is errno, which the support library reads as the system's error code too.
DWORD WINAPI GetLastError() {
    return static_cast<DWORD>(errno);
}

void WINAPI SetLastError(DWORD code) {
    errno = static_cast<int>(code);
}

DWORD WINAPI GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; compare times by
    // unsigned subtraction.
    return static_cast<DWORD>(monotonicMilliseconds());
}

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Windows lets the owning thread enter a critical section again, which would deadlock on a
    // normal mutex; each entry needs its own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(&section->mutex);
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_unlock(&section->mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_destroy(&section->mutex);
}

// Returns null for codes other than the display's. The text may point into the window system's own
// string, so callers must not free it.
const char* platformErrorText(DWORD code) {
    if (code == static_cast<DWORD>(ERROR_CANNOT_OPEN_DISPLAY)) {
        const std::string& failure = windowSystem().displayFailure();
        return failure.empty() ? "Cannot open display" : failure.c_str();
    }
    return nullptr;
}
