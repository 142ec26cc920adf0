// Opening files on Windows: CreateFileW with the path text in UTF-16. Reading shares the file
// with other readers and hints sequential access; writing replaces any file of that name and
// allows no other access while it is open.
#ifdef _WIN32

#include "support/encoding.h"
#include "support/handle_system.h"

#include <windows.h>

namespace {

NativeHandle opened(HANDLE handle) {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE; a 0 handle is no file either.
    return handle == nullptr ? invalidNativeHandle() : handle;
}

} // namespace

NativeHandle openNativeForReading(const String& path) {
    WideString name(path);
    return opened(CreateFileW(reinterpret_cast<LPCWSTR>(name.data()), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

NativeHandle openNativeForWriting(const String& path) {
    WideString name(path);
    return opened(CreateFileW(reinterpret_cast<LPCWSTR>(name.data()), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

NativeHandle createNativeExclusive(const String& path) {
    WideString name(path);
    return opened(CreateFileW(reinterpret_cast<LPCWSTR>(name.data()), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool renameNative(const String& from, const String& to) {
    WideString source(from);
    WideString destination(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(source.data()),
                       reinterpret_cast<LPCWSTR>(destination.data()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool removeNative(const String& path) {
    WideString name(path);
    if (DeleteFileW(reinterpret_cast<LPCWSTR>(name.data())) != 0)
        return true;
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool sameExistingFile(const String& first, const String& second) {
    WideString a(first);
    WideString b(second);
    auto identity = [](const WideString& name, BY_HANDLE_FILE_INFORMATION& information) {
        HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(name.data()), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        BOOL got = GetFileInformationByHandle(handle, &information);
        CloseHandle(handle);
        return got != 0;
    };
    BY_HANDLE_FILE_INFORMATION x, y;
    return identity(a, x) && identity(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool isDirectoryName(const String& path) {
    WideString name(path);
    DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(name.data()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// MOVEFILE_WRITE_THROUGH already waits for each rename to reach the disk.
void flushDirectory(const String&) {}

#endif
