// Opening files on Linux: the path text is the UTF-8 name. Reading hints sequential access;
// writing creates or truncates. Linux has no mandatory sharing modes, so the exclusive access
// that writing asks for on Windows is not enforced here.
#ifndef _WIN32

#include "support/handle_system.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

NativeHandle openNativeForReading(const String& path) {
    std::string name = path.toStdString();
    int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return invalidNativeHandle();
    // A directory opens on Linux but cannot be read; refuse it here, as Windows does.
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        errno = EISDIR;
        return invalidNativeHandle();
    }
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return descriptor;
}

NativeHandle openNativeForWriting(const String& path) {
    std::string name = path.toStdString();
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return invalidNativeHandle();
    return descriptor;
}

#endif
