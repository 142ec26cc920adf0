// Conversions between UTF-8 strings and UTF-16 text, and the UTF-8 reader that keeps a line,
// column and byte position for its error messages. Both directions validate: bad input throws
// an Exception and nothing is produced.
#pragma once

#include "support/array.h"
#include "support/reference_counted.h"
#include "support/string.h"
#include "support/types.h"

// A NUL-terminated UTF-16 copy of a String, made for each system call that takes text. Line
// breaks are folded on the way (CR LF, LF CR and a lone CR become one LF).
class WideString {
public:
    // The empty text: one 0 unit.
    WideString();
    explicit WideString(const String& string);
    WideString(WideString&& other) noexcept = default;
    WideString& operator=(WideString&& other) noexcept = default;

    const WideChar* data() const { return units.data(); }
    operator const WideChar*() const { return units.data(); }
    // Units including the terminating 0.
    int count() const { return units.count(); }

private:
    Array<WideChar> units;
};

// A position in a text being read. The file is the FileSystemObject the text came from, or none
// (as for every text this program reads from memory); it is held behind a small interface
// because the file-system objects are built on top of this layer.
class Location {
public:
    class File : public ReferenceCounted {
    public:
        virtual String path() const = 0;
    };

    Location() : line(0), column(0), offset(0) {}
    template <class FileObject>
    explicit Location(const FileObject& fileObject, int line = 0, int column = 0, int offset = 0)
        : file(new FileOf<FileObject>(fileObject)), line(line), column(column), offset(offset) {}

    // The file's path, or "(unknown path)" when there is none.
    String path() const;
    // path + "(" + line + "," + column + ")", as decoding errors give it.
    String text() const;

    Reference<File> file;
    int line;
    int column;
    int offset;

private:
    template <class FileObject> class FileOf : public File {
    public:
        explicit FileOf(const FileObject& object) : object(object) {}
        String path() const override { return object.path(); }

    private:
        FileObject object;
    };
};

// Reads a String one code point at a time. A plain value: copy it to look ahead and assign the
// copy back to commit.
class CharacterSource {
public:
    CharacterSource() = default;
    explicit CharacterSource(const String& text) : string(text) {}
    CharacterSource(const String& text, const Location& location)
        : string(text), position(location) {}

    // The next code point, or -1 at the end (the location is then unchanged). CR LF, LF CR, a
    // lone CR and a lone LF all come back as one LF, with the line advanced and the column set
    // to 1. Malformed UTF-8 throws an Exception whose message names the location.
    int get();

    bool atEnd() const { return position.offset == string.length(); }
    const Location& location() const { return position; }
    const String& text() const { return string; }
    int offset() const { return position.offset; }

private:
    // One UTF-8 code point without line-break folding; -1 at the end.
    int decode();
    [[noreturn]] void fail(const String& reason) const;

    String string;
    Location position;
};

// Text fit for a message: the text itself when it is valid UTF-8, else a copy with every byte
// that is not part of a valid sequence written as \xNN. File names on Linux are bytes, not
// always UTF-8, and a message must still name them.
String messageText(const String& text);

// The UTF-8 encoder shared with CodePoint.
int utf8Width(int codePoint);
Byte* writeUTF8(int codePoint, Byte* destination);

// The two passes from NUL-terminated UTF-16 to UTF-8: the validated byte count (throws Exception
// on a stray or unpaired surrogate), then the bytes themselves (no checks; call after measuring).
int utf8Length(const WideChar* text);
void writeUTF8(const WideChar* text, Byte* destination);
