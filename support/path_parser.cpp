// Turning a name into a FileSystemObject, in the Windows or the slash syntax.
//
// The whole name is read and checked before any object is made or any directory is asked for,
// so a malformed drive-relative name ("a:b:c") is "Invalid path" and never touches the drive.
#include "support/encoding.h"
#include "support/exception.h"
#include "support/file_system_object.h"

#include <vector>

namespace {

[[noreturn]] void invalidPath() {
    throw Exception(String("Invalid path"));
}

// Where a name starts, before its components.
struct Start {
    enum Kind { relative, root, driveRoot, driveCurrent, uncRoot } kind = relative;
    int drive = 0;
    String server;
    String share;
};

// A name taken apart: its start, the components in order ("." dropped, ".." kept) and the
// last component (empty when the name ends at a directory).
struct ParsedPath {
    Start start;
    std::vector<String> components;
    String last;
};

class PathParser {
public:
    PathParser(const String& path, PathSyntax syntax)
        : path(path), source(path), windows(syntax == PathSyntax::windows) {}

    ParsedPath parse() {
        ParsedPath result;
        result.start = windows ? windowsStart() : slashStart();
        if (source.atEnd())
            return result;
        for (;;) {
            String component = readComponent();
            if (component == ".") {
                component = String();
            } else if (component == "..") {
                // Kept in order: resolved against the start when the objects are made.
                result.components.push_back(component);
                component = String();
            }
            if (windows && !component.empty()) {
                Byte lastByte = component[component.length() - 1];
                if (lastByte == '.' || lastByte == ' ')
                    invalidPath();
            }
            if (source.atEnd()) {
                result.last = component;
                return result;
            }
            skipSeparators();
            if (source.atEnd()) {
                result.last = component;
                return result;
            }
            if (!component.empty())
                result.components.push_back(component);
        }
    }

private:
    bool isSeparator(int c) const { return c == '/' || (windows && c == '\\'); }

    int peek() const {
        CharacterSource copy = source;
        return copy.get();
    }

    void skipSeparators() {
        for (;;) {
            CharacterSource copy = source;
            if (!isSeparator(copy.get()))
                return;
            source = copy;
        }
    }

    // Code points up to the next separator or the end; the separator is not consumed.
    String readComponent() {
        int begin = source.offset();
        for (;;) {
            CharacterSource copy = source;
            int c = copy.get();
            if (c == -1 || isSeparator(c))
                break;
            if (windows ? forbiddenInWindowsName(c) : c == 0)
                invalidPath();
            source = copy;
        }
        return path.subString(begin, source.offset() - begin);
    }

    static bool forbiddenInWindowsName(int c) {
        return c < 0x20 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?';
    }

    static int driveIndex(int c) {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a';
        return -1;
    }

    Start slashStart() {
        Start start;
        if (peek() == '/') {
            start.kind = Start::root;
            skipSeparators();
        }
        return start;
    }

    Start windowsStart() {
        Start start;
        CharacterSource afterFirst = source;
        int c1 = afterFirst.get();
        if (isSeparator(c1)) {
            source = afterFirst;
            start.kind = Start::root;
            CharacterSource afterSecond = source;
            if (isSeparator(afterSecond.get())) {
                source = afterSecond;
                readUNCRoot(start);
            }
            return start;
        }
        int drive = driveIndex(c1);
        if (drive >= 0) {
            CharacterSource afterColon = afterFirst;
            if (afterColon.get() == ':') {
                source = afterColon;
                start.drive = drive;
                if (isSeparator(peek())) {
                    start.kind = Start::driveRoot;
                    skipSeparators();
                } else {
                    start.kind = Start::driveCurrent;
                }
            }
        }
        return start;
    }

    // After the two leading separators: server, separator(s), share, separators.
    void readUNCRoot(Start& start) {
        int serverBegin = source.offset();
        for (;;) {
            CharacterSource copy = source;
            int c = copy.get();
            if (c == -1)
                invalidPath();
            if (isSeparator(c))
                break;
            source = copy;
        }
        start.server = path.subString(serverBegin, source.offset() - serverBegin);
        skipSeparators();
        int shareBegin = source.offset();
        for (;;) {
            CharacterSource copy = source;
            int c = copy.get();
            if (c == -1 || isSeparator(c))
                break;
            source = copy;
        }
        start.share = path.subString(shareBegin, source.offset() - shareBegin);
        start.kind = Start::uncRoot;
        skipSeparators();
    }

    String path;
    CharacterSource source;
    bool windows;
};

using ObjectReference = Reference<FileSystemObject::Implementation>;

ObjectReference startObject(const Start& start, const FileSystemObject& relativeTo,
                            PathSyntax syntax) {
    switch (start.kind) {
    case Start::root:
        return RootDirectory(syntax).implementation();
    case Start::driveRoot:
        return DriveRootDirectory(start.drive).implementation();
    case Start::driveCurrent:
        return driveCurrentDirectory(start.drive).implementation();
    case Start::uncRoot:
        return UNCRootDirectory(start.server, start.share).implementation();
    case Start::relative:
        break;
    }
    return relativeTo.implementation();
}

} // namespace

FileSystemObject parseFileSystemObject(const String& path, const FileSystemObject& relativeTo,
                                       PathSyntax syntax) {
    if (path.length() == 0)
        invalidPath();
    ParsedPath parsed = PathParser(path, syntax).parse();

    ObjectReference current = startObject(parsed.start, relativeTo, syntax);
    // A relative name needs a directory to be relative to.
    if (!current.valid())
        invalidPath();
    using Named = FileSystemObject::NamedImplementation;
    for (const String& component : parsed.components) {
        if (component == "..")
            current = current->parent();
        else
            current = new Named(current, component);
    }
    if (!parsed.last.empty())
        return FileSystemObject(ObjectReference(new Named(current, parsed.last)));
    if (current->isRoot())
        return FileSystemObject(current);
    return FileSystemObject(ObjectReference(new Named(current->parent(), current->name())));
}
