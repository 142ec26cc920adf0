// The file-system object model: named objects, the roots and their singletons, and reading a
// whole file. Parsing names is in path_parser.cpp, the system calls in file_posix.cpp.
#include "support/file_system_object.h"

#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle.h"
#include "support/handle_system.h"

#include <cstdint>
#include <mutex>

// The sum is kept in an unsigned 32-bit integer because longer names overflow it, and signed
// overflow would be undefined. For "ab" the first byte gives 97 - 113 = -16 and the second -16 *
// 67 + 98 - 113 = -1087, which the cast back to int returns; the empty text gives 0.
int foldHash(const String& text) {
    std::uint32_t h = 0;
    for (int i = 0; i < text.length(); ++i)
        h = h * 67 + text[i] - 113;
    return static_cast<int>(h);
}

// --- FileSystemObjectTemplate ------------------------------------------------------------------

template <class T>
FileSystemObjectTemplate<T>::FileSystemObjectTemplate(const String& path)
    : FileSystemObjectTemplate(
          parseFileSystemObject(path, currentDirectory(), platformPathSyntax)) {}

template <class T>
FileSystemObjectTemplate<T>::FileSystemObjectTemplate(const String& path,
                                                      const FileSystemObjectTemplate& relativeTo,
                                                      PathSyntax syntax)
    : FileSystemObjectTemplate(parseFileSystemObject(path, relativeTo, syntax)) {}

template <class T> String FileSystemObjectTemplate<T>::path() const {
    if (!object.valid())
        return String("(unknown path)");
    return object->path();
}

template <class T> String FileSystemObjectTemplate<T>::name() const {
    if (!object.valid())
        return String();
    return object->name();
}

template <class T> FileSystemObjectTemplate<T> FileSystemObjectTemplate<T>::parent() const {
    if (!object.valid())
        return FileSystemObjectTemplate();
    return FileSystemObjectTemplate(object->parent());
}

template <class T>
bool FileSystemObjectTemplate<T>::operator==(const FileSystemObjectTemplate& other) const {
    // Absent objects must be settled before the call below, which needs an object on the left and
    // passes on the pointer of the right one. The two flags agree here only when both sides are
    // absent.
    if (!object.valid() || !other.object.valid())
        return object.valid() == other.object.valid();
    // The left operand's class decides, so swapping the operands can change the answer: the plain
    // Windows root on the left equals "C:", but "C:" on the left does not equal the plain root.
    return object->compare(other.object.get()) == 0;
}

template <class T> HandleTemplate<T> FileSystemObjectTemplate<T>::openRead() const {
    String text = path();
    NativeHandle handle = openNativeForReading(text);
    if (handle == invalidNativeHandle()) {
        // The code is fetched before the message is built, because building the text could make
        // system calls that overwrite it.
        DWORD code = lastError();
        throw systemErrorException("Opening file " + messageText(text), code);
    }
    // The handle gets this object along with the native handle, so that later read and write
    // errors can name the file.
    return HandleTemplate<T>::owning(handle, *this);
}

template <class T> HandleTemplate<T> FileSystemObjectTemplate<T>::openWrite() const {
    String text = path();
    NativeHandle handle = openNativeForWriting(text);
    if (handle == invalidNativeHandle()) {
        DWORD code = lastError();
        throw systemErrorException("Opening file " + messageText(text), code);
    }
    return HandleTemplate<T>::owning(handle, *this);
}

template <class T> String FileSystemObjectTemplate<T>::contents() const {
    // The handle closes the file on every way out.
    Handle handle = openRead();
    // The length of a pipe or device says nothing about its data (and reading a FIFO may wait
    // for ever): only plain files have contents to read whole.
    if (!handle.isRegularFile())
        throw Exception(messageText(path()) + " is not a regular file");
    std::int64_t size = handle.length();
    // The test is made on the 64-bit length, before the narrowing cast: 2147483647 bytes still fit
    // an int, 2147483648 would not.
    if (size >= (std::int64_t(1) << 31))
        throw Exception("2Gb or more in file " + messageText(path()));
    int bytes = static_cast<int>(size);
    if (bytes == 0)
        return String();
    auto* buffer = new typename String::OwningImplementation(bytes);
    // The String is laid over the buffer while it is still unfilled, and readExactly then writes
    // into that same storage, so the data needs no second copy. If the file ends early,
    // readExactly throws and the partly filled text is not returned.
    String text(typename String::Buffer(buffer), 0, bytes);
    handle.readExactly(buffer->data(), bytes);
    return text;
}

FileSystemObject userFileSystemObject(const String& name, const String& role) {
    try {
        return FileSystemObject(name);
    } catch (const Exception& failure) {
        // The reason is looked up only after a refusal. An empty name in the role "input picture"
        // reads: input picture "": Invalid path (the name is empty). Without a reason the
        // parentheses are left out.
        String reason = invalidPathReason(name, platformPathSyntax);
        String message = role + " \"" + messageText(name) + "\": " + failure.message();
        throw Exception(reason.empty() ? message : message + " (" + reason + ")");
    }
}

// --- NamedImplementation -----------------------------------------------------------------------

template <class T> String FileSystemObjectTemplate<T>::NamedImplementation::path() const {
    // This recurses up to the root on every call, and the separator comes down from the root the
    // same way. "/home/a" grows from "/" to "/home" to "/home/a"; below a drive, "C:" gains a
    // separator first and becomes "C:\x".
    String parentPath = parentObject->path();
    char separator = parentObject->separator();
    // Only the POSIX root's own text ("/") already ends in the separator.
    if (parentObject->isRoot() && separator == '/')
        return parentPath + componentName;
    return parentPath + CodePoint(separator) + componentName;
}

template <class T> int FileSystemObjectTemplate<T>::NamedImplementation::hash() const {
    // The whole chain feeds the hash, in unsigned arithmetic so that it wraps. "x" below drive C
    // gives 3 * 67 + (120 - 113) = 208.
    return static_cast<int>(static_cast<std::uint32_t>(parentObject->hash()) * 67u +
                            static_cast<std::uint32_t>(foldHash(componentName)));
}

template <class T>
int FileSystemObjectTemplate<T>::NamedImplementation::compare(const Implementation* other) const {
    auto* named = dynamic_cast<const NamedImplementation*>(other);
    if (named == nullptr)
        return 1;
    // Both chains are climbed in step until one side reaches its root. Chains of different length
    // therefore differ, and the left root's own compare settles whether two roots match.
    if (parentObject->compare(named->parentObject.get()) != 0)
        return 1;
    return componentName == named->componentName ? 0 : 1;
}

// The header declares this instantiation extern, so other sources rely on the code generated here.
// Member bodies must stand above this line to be part of it.
template class FileSystemObjectTemplate<void>;

// --- Roots -------------------------------------------------------------------------------------

namespace {

// The singletons live until exit. Function-local statics are made before their first use, so
// no other static object can find them unmade; the lock makes the first use safe when several
// conversions run at once (torvane-batch --jobs).
std::mutex& singletonLock() {
    static std::mutex lock;
    return lock;
}

Reference<RootDirectory::Implementation>& rootSingleton(char separator) {
    static Reference<RootDirectory::Implementation> windowsRoot;
    static Reference<RootDirectory::Implementation> posixRoot;
    std::lock_guard<std::mutex> hold(singletonLock());
    // The lock covers the check and the creation together, so two threads cannot both fill a slot.
    // A filled slot is not changed again, which is why the reference may be used after the lock is
    // released.
    Reference<RootDirectory::Implementation>& slot = separator == '/' ? posixRoot : windowsRoot;
    if (!slot.valid())
        slot = new RootDirectory::Implementation(separator);
    return slot;
}

Reference<DriveRootDirectory::Implementation>& driveRootSingleton(int drive) {
    static Reference<DriveRootDirectory::Implementation> drives[26];
    std::lock_guard<std::mutex> hold(singletonLock());
    // drive must be 0 to 25, as it indexes the array directly; only the drive asked for is
    // created.
    Reference<DriveRootDirectory::Implementation>& slot = drives[drive];
    if (!slot.valid())
        slot = new DriveRootDirectory::Implementation(drive);
    return slot;
}

char platformSeparator() {
    return platformPathSyntax == PathSyntax::windows ? '\\' : '/';
}

} // namespace

template <class T>
Reference<FileSystemObject::Implementation>
RootDirectoryTemplate<T>::Implementation::parent() const {
    // Climbing with parent() does not end in an absent object but stays at the root, so a loop has
    // to stop on isRoot().
    return rootSingleton(pathSeparator);
}

template <class T> String RootDirectoryTemplate<T>::Implementation::path() const {
    // The Windows text is empty because the child adds the separator itself: "" + "\" + "x" is
    // "\x".
    return pathSeparator == '/' ? String("/") : String();
}

template <class T>
int RootDirectoryTemplate<T>::Implementation::compare(
    const FileSystemObject::Implementation* other) const {
    // The drive and UNC implementations derive from this class, so the cast accepts them too; a
    // named object yields null and so 1.
    return dynamic_cast<const RootDirectory::Implementation*>(other) != nullptr ? 0 : 1;
}

template <class T>
RootDirectoryTemplate<T>::RootDirectoryTemplate()
    : FileSystemObject(rootSingleton(platformSeparator())) {}

template <class T>
RootDirectoryTemplate<T>::RootDirectoryTemplate(PathSyntax syntax)
    : FileSystemObject(rootSingleton(syntax == PathSyntax::windows ? '\\' : platformSeparator())) {}

template class RootDirectoryTemplate<void>;

template <class T>
Reference<FileSystemObject::Implementation>
DriveRootDirectoryTemplate<T>::Implementation::parent() const {
    // Without this override the inherited version would lead from a drive to the plain root,
    // losing the drive.
    return driveRootSingleton(driveIndex);
}

template <class T> String DriveRootDirectoryTemplate<T>::Implementation::path() const {
    return String(CodePoint('A' + driveIndex)) + ":";
}

template <class T>
int DriveRootDirectoryTemplate<T>::Implementation::compare(
    const FileSystemObject::Implementation* other) const {
    auto* drive = dynamic_cast<const DriveRootDirectory::Implementation*>(other);
    // The plain root is not a drive implementation, so it fails the cast and counts as different
    // here.
    return drive != nullptr && drive->driveIndex == driveIndex ? 0 : 1;
}

template <class T>
DriveRootDirectoryTemplate<T>::DriveRootDirectoryTemplate(int drive)
    : FileSystemObject(driveRootSingleton(drive)) {}

template class DriveRootDirectoryTemplate<void>;

template <class T>
Reference<FileSystemObject::Implementation>
UNCRootDirectoryTemplate<T>::Implementation::parent() const {
    // Shares have no singleton: each call makes a new object, so two references to one share must
    // be matched by compare(), not by pointer.
    return new Implementation(serverName, shareName);
}

template <class T> String UNCRootDirectoryTemplate<T>::Implementation::path() const {
    return "\\\\" + serverName + "\\" + shareName;
}

template <class T> int UNCRootDirectoryTemplate<T>::Implementation::hash() const {
    // The factor makes the order of the two names count: server "s" with share "d" gives 2 * 67 -
    // 13 = 121, the reverse -13 * 67 + 2 = -869.
    return static_cast<int>(static_cast<std::uint32_t>(foldHash(serverName)) * 67u +
                            static_cast<std::uint32_t>(foldHash(shareName)));
}

template <class T>
int UNCRootDirectoryTemplate<T>::Implementation::compare(
    const FileSystemObject::Implementation* other) const {
    auto* unc = dynamic_cast<const UNCRootDirectory::Implementation*>(other);
    return unc != nullptr && unc->serverName == serverName && unc->shareName == shareName ? 0 : 1;
}

template <class T>
UNCRootDirectoryTemplate<T>::UNCRootDirectoryTemplate(const String& server, const String& share)
    : FileSystemObject(
          Reference<FileSystemObject::Implementation>(new Implementation(server, share))) {}

template class UNCRootDirectoryTemplate<void>;
