// Handles on Windows are the system's HANDLEs: ReadFile, WriteFile, GetFileSizeEx, CloseHandle.
#ifdef _WIN32

#include "support/handle_system.h"

#include <windows.h>

bool writeNative(NativeHandle handle, const void* buffer, int bytes, int& written) {
    // A short write that succeeds leaves the last error as it was; clear it so that the report
    // does not name some earlier, unrelated failure (0 reads as the unspecified failure).
    SetLastError(0);
    DWORD done = 0;
    BOOL succeeded = WriteFile(handle, buffer, static_cast<DWORD>(bytes), &done, nullptr);
    written = static_cast<int>(done);
    return succeeded != 0;
}

bool readNative(NativeHandle handle, void* buffer, int bytes, int& count) {
    DWORD done = 0;
    BOOL succeeded = ReadFile(handle, buffer, static_cast<DWORD>(bytes), &done, nullptr);
    count = static_cast<int>(done);
    if (succeeded != 0)
        return true;
    // The end of the data, also when a pipe's writer has gone: the count (0), not a failure.
    DWORD code = GetLastError();
    return code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE ||
           code == ERROR_PIPE_NOT_CONNECTED;
}

bool nativeLength(NativeHandle handle, std::int64_t& length) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(handle, &size) == 0)
        return false;
    length = static_cast<std::int64_t>(size.QuadPart);
    return true;
}

bool closeNativeHandle(NativeHandle handle) {
    return CloseHandle(handle) != 0;
}

bool flushNative(NativeHandle handle) {
    return FlushFileBuffers(handle) != 0;
}

bool isRegularNative(NativeHandle handle) {
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(handle, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

NativeHandle systemStandardOutput() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

#endif
