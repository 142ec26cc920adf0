// The current directory, read once and kept, and the per-drive current directories.
#include "support/directory_system.h"
#include "support/file_system_object.h"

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

} // namespace

FileSystemObject currentDirectory() {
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
    Reference<FileSystemObject::Implementation>& slot = storedDriveCurrentDirectory(drive);
    if (!slot.valid()) {
        // Capture the process's own directory before the drive switch below can move it.
        currentDirectory();
        slot = systemDriveCurrentDirectory(drive).implementation();
    }
    return FileSystemObject(slot);
}
