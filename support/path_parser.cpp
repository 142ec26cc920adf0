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

// Reads a name one unit at a time: code points in the Windows syntax (whose names come from
// UTF-16 and must be valid), bytes in the slash syntax, where a name is any bytes but NUL and
// '/' and need not be UTF-8 (Linux file names often are not). A plain value, copied to look
// ahead, as CharacterSource.
class Cursor {
public:
    Cursor(const String& text, bool decode) : text(text), characters(text), decode(decode) {}

    int get() {
        if (decode)
            return characters.get();
        if (at == text.length())
            return -1;
        return text[at++];
    }
    int offset() const { return decode ? characters.offset() : at; }
    bool atEnd() const { return offset() == text.length(); }

private:
    String text;
    CharacterSource characters;
    bool decode;
    int at = 0;
};

class PathParser {
public:
    PathParser(const String& path, PathSyntax syntax)
        : path(path), source(path, syntax == PathSyntax::windows),
          windows(syntax == PathSyntax::windows) {}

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
        Cursor copy = source;
        return copy.get();
    }

    void skipSeparators() {
        for (;;) {
            Cursor copy = source;
            if (!isSeparator(copy.get()))
                return;
            source = copy;
        }
    }

    // Code points up to the next separator or the end; the separator is not consumed.
    String readComponent() {
        int begin = source.offset();
        for (;;) {
            Cursor copy = source;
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
        Cursor afterFirst = source;
        int c1 = afterFirst.get();
        if (isSeparator(c1)) {
            source = afterFirst;
            start.kind = Start::root;
            Cursor afterSecond = source;
            if (isSeparator(afterSecond.get())) {
                source = afterSecond;
                readUNCRoot(start);
            }
            return start;
        }
        int drive = driveIndex(c1);
        if (drive >= 0) {
            Cursor afterColon = afterFirst;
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
            Cursor copy = source;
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
            Cursor copy = source;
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
    Cursor source;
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

String invalidPathReason(const String& path, PathSyntax syntax) {
    if (path.length() == 0)
        return String("the name is empty");
    if (syntax != PathSyntax::windows)
        return String();
    std::string text = path.toStdString();
    if (text.find_first_of("*?") != std::string::npos)
        return String("Windows file names cannot hold * or ?; the program expands no wildcards");
    if (text.find_first_of("\"<>") != std::string::npos)
        return String("Windows file names cannot hold \" < or >");
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            return String("Windows file names cannot hold control characters");
    }
    // A colon belongs only after a drive letter at the start.
    if (text.find(':', text.size() >= 2 && text[1] == ':' ? 2 : 0) != std::string::npos)
        return String("a colon may only follow the drive letter");
    return String("a Windows file name cannot end in a dot or a space, and a network name needs "
                  "\\\\server\\share");
}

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
