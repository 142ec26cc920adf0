// Working directory on Linux: getcwd. Linux has no drives, so a drive-relative name ("C:x", only
// met when Windows names are parsed) resolves against that drive's root.
#ifndef _WIN32

#include "support/directory_system.h"
#include "support/exception.h"

#include <cerrno>
#include <string>
#include <unistd.h>

String systemCurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return String(std::string(buffer.c_str()));
        if (errno != ERANGE)
            throw lastErrorException(String("Obtaining current directory"));
        buffer.resize(buffer.size() * 2);
    }
}

FileSystemObject systemDriveCurrentDirectory(int drive) {
    return DriveRootDirectory(drive);
}

#endif
