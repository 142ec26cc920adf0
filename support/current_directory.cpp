// The current directory, read once and kept, and the per-drive current directories.
#include "support/directory_system.h"
#include "support/file_system_object.h"

#include <mutex>

namespace {

// Function-local statics: made before first use whatever the order of static initialisation.
Reference<FileSystemObject::Implementation>& storedCurrentDirectory() {
    static Reference<FileSystemObject::Implementation> directory;
    return directory;
}

Reference<FileSystemObject::Implementation>& storedDriveCurrentDirectory(int drive) {
    static Reference<FileSystemObject::Implementation> directories[26];
    return directories[drive];
}

// Several conversions may ask at once (torvane-batch --jobs); the drive's directory asks for the
// process's own while it holds the lock.
std::recursive_mutex& storeLock() {
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

FileSystemObject currentDirectory() {
    std::lock_guard<std::recursive_mutex> hold(storeLock());
    Reference<FileSystemObject::Implementation>& slot = storedCurrentDirectory();
    if (!slot.valid())
        slot = readCurrentDirectory().implementation();
    return FileSystemObject(slot);
}

FileSystemObject readCurrentDirectory() {
    return parseFileSystemObject(systemCurrentDirectory(), RootDirectory(platformPathSyntax),
                                 platformPathSyntax);
}

FileSystemObject driveCurrentDirectory(int drive) {
    std::lock_guard<std::recursive_mutex> hold(storeLock());
    Reference<FileSystemObject::Implementation>& slot = storedDriveCurrentDirectory(drive);
    if (!slot.valid()) {
        // Capture the process's own directory before the drive switch below can move it.
        currentDirectory();
        slot = systemDriveCurrentDirectory(drive).implementation();
    }
    return FileSystemObject(slot);
}
