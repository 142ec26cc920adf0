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

#endif
