// FileSystemObject: a file or directory named by a path, as a chain of shared immutable objects
// (a root, then one named object per component) whose path text is built on demand. Every file
// message names its file by this text, "(unknown path)" when there is no object.
//
// Sections: path syntaxes; the object and its implementations; roots; parsing and the current
// directory.
//
// Two path syntaxes exist. The Windows syntax knows drive letters ("C:\x"), drive-relative names
// ("C:x"), UNC roots ("\\server\share") and takes '/' and '\' as separators; the objects it
// makes write their path texts with '\'. The slash syntax takes only '/' and rejects only NUL;
// on Linux it is the syntax of every name, and the objects under its root write '/' ("/home/a").
// A FileSystemObject made from a name without further arguments uses the platform's syntax,
// relative to the current directory.
#pragma once

#include "support/reference_counted.h"
#include "support/string.h"

#include <cstdint>

enum class PathSyntax {
    windows,
    slash,
};

#ifdef _WIN32
constexpr PathSyntax platformPathSyntax = PathSyntax::windows;
#else
constexpr PathSyntax platformPathSyntax = PathSyntax::slash;
#endif

template <class T> class HandleTemplate;
using Handle = HandleTemplate<void>;

// A value over a possibly absent implementation object; copies share it.
template <class T> class FileSystemObjectTemplate {
public:
    class Implementation : public ReferenceCounted {
    public:
        // The containing directory; a root is its own parent (or the root singleton's).
        virtual Reference<Implementation> parent() const = 0;
        // The last path component; empty for roots.
        virtual String name() const = 0;
        // The full path text.
        virtual String path() const = 0;
        virtual bool isRoot() const = 0;
        virtual int hash() const = 0;
        // 0 when both denote the same object, non-zero otherwise.
        virtual int compare(const Implementation* other) const = 0;
        // The separator that the path texts of named objects below this one use.
        virtual char separator() const = 0;
    };

    // One path component below a parent directory.
    class NamedImplementation : public Implementation {
    public:
        NamedImplementation(const Reference<Implementation>& parent, const String& name)
            : parentObject(parent), componentName(name) {}
        Reference<Implementation> parent() const override { return parentObject; }
        String name() const override { return componentName; }
        String path() const override;
        bool isRoot() const override { return false; }
        int hash() const override;
        int compare(const Implementation* other) const override;
        char separator() const override { return parentObject->separator(); }

    private:
        Reference<Implementation> parentObject;
        String componentName;
    };

    // No object: its path text is "(unknown path)".
    FileSystemObjectTemplate() = default;
    // A name given by the user: parsed in the platform's syntax relative to currentDirectory().
    explicit FileSystemObjectTemplate(const String& path);
    // A name parsed in the given syntax relative to the given directory.
    FileSystemObjectTemplate(const String& path, const FileSystemObjectTemplate& relativeTo,
                             PathSyntax syntax);
    FileSystemObjectTemplate(const Reference<Implementation>& implementation)
        : object(implementation) {}

    bool valid() const { return object.valid(); }
    const Reference<Implementation>& implementation() const { return object; }

    // The path text, or "(unknown path)" when there is no object.
    String path() const;
    // The last component; empty for a root or no object.
    String name() const;
    // The containing directory; no object for no object.
    FileSystemObjectTemplate parent() const;
    bool isRoot() const { return object.valid() && object->isRoot(); }
    int hash() const { return object.valid() ? object->hash() : 0; }
    // Same object by compare(); two absent objects are equal.
    bool operator==(const FileSystemObjectTemplate& other) const;

    // Opens the file for sequential reading (others may read it too). Throws
    // "Opening file " + path + " : " + system text.
    HandleTemplate<T> openRead() const;
    // Creates the file for writing, replacing any file of that name. Throws as openRead does.
    HandleTemplate<T> openWrite() const;
    // The whole file as a String (its bytes, unchecked). Throws path + " is not a regular file"
    // for directories, pipes and devices, "2Gb or more in file " + path
    // for files of 2^31 bytes or more and "End of file reading file " + path for a file that
    // turns out shorter than its length.
    String contents() const;

private:
    Reference<Implementation> object;
};

using FileSystemObject = FileSystemObjectTemplate<void>;

extern template class FileSystemObjectTemplate<void>;

// The plain root: on Windows the root of the current drive, path text empty, children "\x"; on
// Linux the root of the file system, path text "/", children "/x". One singleton of each kind
// lives until exit.
template <class T> class RootDirectoryTemplate : public FileSystemObject {
public:
    class Implementation : public FileSystemObject::Implementation {
    public:
        // '\\' for the Windows root, '/' for the POSIX root.
        explicit Implementation(char separator = '\\') : pathSeparator(separator) {}
        Reference<FileSystemObject::Implementation> parent() const override;
        String name() const override { return String(); }
        String path() const override;
        bool isRoot() const override { return true; }
        int hash() const override { return 0; }
        // Every root compares equal to a plain root.
        int compare(const FileSystemObject::Implementation* other) const override;
        char separator() const override { return pathSeparator; }

    private:
        char pathSeparator;
    };

    // The root that the platform's syntax starts absolute names at.
    RootDirectoryTemplate();
    // The root that names starting with a separator reach in the given syntax: the Windows
    // root for the Windows syntax, the platform's root for the slash syntax.
    explicit RootDirectoryTemplate(PathSyntax syntax);
};

using RootDirectory = RootDirectoryTemplate<void>;

extern template class RootDirectoryTemplate<void>;

// The root of drive A to Z (0 to 25): path text the upper-case letter and a colon ("C:").
// One singleton per drive, made on first use.
template <class T> class DriveRootDirectoryTemplate : public FileSystemObject {
public:
    class Implementation : public RootDirectory::Implementation {
    public:
        explicit Implementation(int drive) : driveIndex(drive) {}
        Reference<FileSystemObject::Implementation> parent() const override;
        String path() const override;
        int hash() const override { return driveIndex + 1; }
        int compare(const FileSystemObject::Implementation* other) const override;
        int drive() const { return driveIndex; }

    private:
        int driveIndex;
    };

    // drive is 0 (A) to 25 (Z).
    explicit DriveRootDirectoryTemplate(int drive);
};

using DriveRootDirectory = DriveRootDirectoryTemplate<void>;

extern template class DriveRootDirectoryTemplate<void>;

// A network share: path text "\\" + server + "\" + share.
template <class T> class UNCRootDirectoryTemplate : public FileSystemObject {
public:
    class Implementation : public RootDirectory::Implementation {
    public:
        Implementation(const String& server, const String& share)
            : serverName(server), shareName(share) {}
        Reference<FileSystemObject::Implementation> parent() const override;
        String path() const override;
        int hash() const override;
        int compare(const FileSystemObject::Implementation* other) const override;
        const String& server() const { return serverName; }
        const String& share() const { return shareName; }

    private:
        String serverName;
        String shareName;
    };

    UNCRootDirectoryTemplate(const String& server, const String& share);
};

using UNCRootDirectory = UNCRootDirectoryTemplate<void>;

extern template class UNCRootDirectoryTemplate<void>;

// Turns a name into an object relative to relativeTo. "." and ".." are resolved lexically,
// repeated separators collapse and trailing ones are ignored. Throws "Invalid path" for the
// empty name and malformed ones, and the UTF-8 decoding error for malformed UTF-8.
FileSystemObject parseFileSystemObject(const String& path, const FileSystemObject& relativeTo,
                                       PathSyntax syntax);

// Why parseFileSystemObject refuses a name, in words for the user ("the name is empty"); empty
// when it has no more to say than its own message.
String invalidPathReason(const String& path, PathSyntax syntax);

// A name the user gave in the role of role ("input picture", "--rom"), parsed in the platform's
// syntax relative to the current directory. A refused name throws role + " \"" + name + "\": "
// + the parser's message, with the reason where there is one: every path error names the
// argument it came from.
FileSystemObject userFileSystemObject(const String& name, const String& role);

// The process's working directory, read on first use and then kept for the whole run, so that
// later changes of the working directory do not move relative names. Throws
// "Obtaining current directory : " + system text.
FileSystemObject currentDirectory();
// Reads the working directory from the system now.
FileSystemObject readCurrentDirectory();
// The current directory of drive 0 (A) to 25 (Z), for drive-relative Windows names such as
// "C:x"; read once per drive. Linux has no drives: there it is the drive's root.
FileSystemObject driveCurrentDirectory(int drive);

// fold(text): h = h * 67 + byte - 113 over the bytes, wrapping in 32 bits.
int foldHash(const String& text);

// The object's methods that return handles are usable wherever a FileSystemObject is.
#include "support/handle.h"
