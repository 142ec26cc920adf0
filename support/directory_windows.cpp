// Working directories on Windows: GetCurrentDirectoryW, and SetCurrentDirectoryW to reach a
// drive's own current directory.
#ifdef _WIN32

#include "support/directory_system.h"
#include "support/exception.h"

#include <vector>
#include <windows.h>

String systemCurrentDirectory() {
    DWORD units = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (units == 0)
            throw lastErrorException(String("Obtaining current directory"));
        std::vector<WCHAR> buffer(units);
        DWORD written = GetCurrentDirectoryW(units, buffer.data());
        if (written == 0)
            throw lastErrorException(String("Obtaining current directory"));
        // Below the size means the text and its terminator fit; otherwise the directory
        // changed in between and the call gave the new size.
        if (written < units)
            return String(reinterpret_cast<const WideChar*>(buffer.data()));
        units = written;
    }
}

FileSystemObject systemDriveCurrentDirectory(int drive) {
    const WCHAR name[] = {static_cast<WCHAR>(L'A' + drive), L':', 0};
    if (SetCurrentDirectoryW(name) == 0)
        throw lastErrorException(String("Setting current directory"));
    return readCurrentDirectory();
}

#endif
