// Opening files on Linux: the path text is the UTF-8 name. Reading hints sequential access;
// writing creates or truncates. Linux has no mandatory sharing modes, so the exclusive access
// that writing asks for on Windows is not enforced here.
#ifndef _WIN32

#include "support/handle_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

NativeHandle openNativeForReading(const String& path) {
    std::string name = path.toStdString();
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the readers
    // refuse such files once they are open, so the flag goes again right away.
    int descriptor = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return invalidNativeHandle();
    int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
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

NativeHandle createNativeExclusive(const String& path) {
    std::string name = path.toStdString();
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return invalidNativeHandle();
    return descriptor;
}

bool renameNative(const String& from, const String& to) {
    return ::rename(from.toStdString().c_str(), to.toStdString().c_str()) == 0;
}

bool removeNative(const String& path) {
    return ::unlink(path.toStdString().c_str()) == 0 || errno == ENOENT;
}

bool sameExistingFile(const String& first, const String& second) {
    struct stat a, b;
    return ::stat(first.toStdString().c_str(), &a) == 0 &&
           ::stat(second.toStdString().c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool isDirectoryName(const String& path) {
    struct stat status;
    return ::stat(path.toStdString().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void flushDirectory(const String& path) {
    int descriptor = ::open(path.toStdString().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // Some file systems cannot sync a directory (EINVAL); the renames stand all the same.
    fsync(descriptor);
    ::close(descriptor);
}

#endif
