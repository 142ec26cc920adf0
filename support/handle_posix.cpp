// Handles on Linux are file descriptors; standard output is descriptor 1.
#ifndef _WIN32

#include "support/exception.h"
#include "support/handle_system.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool writeNative(NativeHandle handle, const void* buffer, int bytes, int& written) {
    // A short write leaves errno as it was; clear it so that the report does not name some
    // earlier, unrelated failure.
    errno = 0;
    ssize_t result;
    do
        result = ::write(handle, buffer, static_cast<size_t>(bytes));
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        written = 0;
        return false;
    }
    written = static_cast<int>(result);
    return true;
}

bool readNative(NativeHandle handle, void* buffer, int bytes, int& count) {
    ssize_t result = ::read(handle, buffer, static_cast<size_t>(bytes));
    if (result < 0) {
        count = 0;
        return false;
    }
    count = static_cast<int>(result);
    return true;
}

bool nativeLength(NativeHandle handle, std::int64_t& length) {
    struct stat status;
    if (fstat(handle, &status) != 0)
        return false;
    length = static_cast<std::int64_t>(status.st_size);
    return true;
}

bool closeNativeHandle(NativeHandle handle) {
    // Linux closes the descriptor even when close() reports an error: never retry.
    return ::close(handle) == 0 || errno == EINTR;
}

bool flushNative(NativeHandle handle) {
    return fsync(handle) == 0;
}

bool isRegularNative(NativeHandle handle) {
    struct stat status;
    return fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

NativeHandle systemStandardOutput() {
    return STDOUT_FILENO;
}

#endif
