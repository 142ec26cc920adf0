/*
 * Translates text between UTF-8 and UTF-16 and reads UTF-8 one code point at a time, checking as
 * it goes. Writing UTF-8 from UTF-16 takes two calls: the first validates and measures, the second
 * relies on that and writes into memory the caller provides. The other direction also counts first
 * and then writes, reading through the same character reader both times. That reader tracks
 * offset, line and column, so that a malformed byte is reported with its place; text meant for
 * messages has such bytes escaped instead of throwing.
 */
#include "support/encoding.h"

#include "support/exception.h"

#include <climits>
#include <new>

// UTF-8 encoder

int utf8Width(int codePoint) {
    auto p = static_cast<uint32_t>(codePoint);
    return p < 0x80 ? 1 : p < 0x800 ? 2 : p < 0x10000 ? 3 : 4;
}

// The destination needs room for utf8Width(codePoint) bytes. The result points past the last one,
// so calls can be chained: 0xE4 writes C3 A4.
Byte* writeUTF8(int codePoint, Byte* destination) {
    auto p = static_cast<uint32_t>(codePoint);
    if (p < 0x80) {
        *destination++ = static_cast<Byte>(p);
    } else if (p < 0x800) {
        *destination++ = static_cast<Byte>(0xC0 | p >> 6);
        *destination++ = static_cast<Byte>(0x80 | (p & 0x3F));
    } else if (p < 0x10000) {
        *destination++ = static_cast<Byte>(0xE0 | p >> 12);
        *destination++ = static_cast<Byte>(0x80 | (p >> 6 & 0x3F));
        *destination++ = static_cast<Byte>(0x80 | (p & 0x3F));
    } else {
        *destination++ = static_cast<Byte>(0xF0 | p >> 18);
        *destination++ = static_cast<Byte>(0x80 | (p >> 12 & 0x3F));
        *destination++ = static_cast<Byte>(0x80 | (p >> 6 & 0x3F));
        *destination++ = static_cast<Byte>(0x80 | (p & 0x3F));
    }
    return destination;
}

// UTF-16 to UTF-8

namespace {

bool isHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

int combine(unsigned high, unsigned low) {
    // Ten bits from each half: D83D and DE00 give 0xF600, plus 0x10000 is 0x1F600.
    return static_cast<int>(((high & 0x3FF) << 10 | (low & 0x3FF)) + 0x10000);
}

} // namespace

int utf8Length(const WideChar* text) {
    long long size = 0;
    for (int i = 0; text[i] != 0;) {
        unsigned unit = static_cast<unsigned>(text[i]);
        int codePoint;
        // A low surrogate met here has no high one before it, since a complete pair is skipped as
        // a whole.
        if (isLowSurrogate(unit)) {
            throw Exception("String offset " + String(Hex(i)) +
                            ": expected 0x0000..0xD800 or 0xE000..0xFFFF, found " + Hex(unit, 4));
        }
        if (isHighSurrogate(unit)) {
            // The terminator counts as a unit here, so a pair cut short reads found 0x0000.
            unsigned next = static_cast<unsigned>(text[i + 1]);
            if (!isLowSurrogate(next)) {
                throw Exception("String offset " + String(Hex(i + 1)) +
                                ": expected 0xDC00..0xDFFF, found " + Hex(next, 4));
            }
            codePoint = combine(unit, next);
            i += 2;
        } else {
            codePoint = static_cast<int>(unit);
            ++i;
        }
        size += utf8Width(codePoint);
        if (size > INT_MAX)
            throw std::bad_alloc();
    }
    return static_cast<int>(size);
}

// Checks nothing, so utf8Length must have accepted the same text first and the destination must
// hold that many bytes. No terminating zero is written.
void writeUTF8(const WideChar* text, Byte* destination) {
    for (int i = 0; text[i] != 0;) {
        unsigned unit = static_cast<unsigned>(text[i]);
        if (isHighSurrogate(unit)) {
            destination = writeUTF8(combine(unit, static_cast<unsigned>(text[i + 1])), destination);
            i += 2;
        } else {
            destination = writeUTF8(static_cast<int>(unit), destination);
            ++i;
        }
    }
}

// UTF-8 to UTF-16

WideString::WideString() : units(1) {}

WideString::WideString(const String& string) {
    CharacterSource counting(string);
    // Starts at 1 for the terminating zero; a code point from 0x10000 on takes two units.
    long long count = 1;
    for (int c = counting.get(); c != -1; c = counting.get()) {
        count += c >= 0x10000 ? 2 : 1;
        if (count > INT_MAX)
            throw std::bad_alloc();
    }
    units.allocate(static_cast<int>(count));

    CharacterSource writing(string);
    WideChar* destination = units.data();
    for (int c = writing.get(); c != -1; c = writing.get()) {
        if (c < 0x10000) {
            *destination++ = static_cast<WideChar>(c);
        } else {
            *destination++ = static_cast<WideChar>(0xD800 | ((c - 0x10000) >> 10 & 0x3FF));
            *destination++ = static_cast<WideChar>(0xDC00 | (c & 0x3FF));
        }
    }
    // The last unit stays the zero the array was made with.
}

// Text for messages

String messageText(const String& text) {
    try {
        CharacterSource all(text);
        while (all.get() != -1) {
        }
        return text;
    } catch (const Exception&) {
    }
    String result;
    int offset = 0;
    // Each turn moves on by at least one byte, so the loop ends.
    while (offset < text.length()) {
        Location at;
        at.offset = offset;
        CharacterSource one(text, at);
        try {
            one.get();
            result = result + text.subString(offset, one.offset() - offset);
            offset = one.offset();
        } catch (const Exception&) {
            // Escape one byte and try again at the next: in C3 41 the C3 is escaped and the A is
            // kept.
            result = result + "\\x" + String(Hex(text[offset], 2, false));
            ++offset;
        }
    }
    return result;
}

// Locations and the UTF-8 reader

String Location::path() const {
    return file.valid() ? file->path() : String("(unknown path)");
}

String Location::text() const {
    return path() + "(" + Decimal(line) + "," + Decimal(column) + ")";
}

void CharacterSource::fail(const String& reason) const {
    throw Exception(position.text() + ": " + reason + "(offset " + Hex(position.offset) + ")");
}

int CharacterSource::decode() {
    if (position.offset >= string.length())
        return -1;
    int b = string[position.offset];
    ++position.offset;
    if (b <= 0x7F) {
        ++position.column;
        return b;
    }
    // 80 to BF can only continue a sequence, and above F7 there is no lead byte for a sequence of
    // up to four bytes.
    if (b < 0xC0 || b > 0xF7)
        fail("Expected 0x00..0x7F or 0xC0..0xF7, found " + String(Hex(b, 2)));

    auto continuation = [this]() {
        if (position.offset >= string.length())
            fail(String("Expected 0x80..0xBF, found end of string"));
        int c = string[position.offset];
        ++position.offset;
        if (c < 0x80 || c > 0xBF)
            fail("Expected 0x80..0xBF, found " + String(Hex(c, 2)));
        return c & 0x3F;
    };

    int codePoint;
    int c1 = continuation();
    if (b <= 0xDF) {
        codePoint = (b & 0x1F) << 6 | c1;
        // C0 80 would be 0 in two bytes; a shorter form exists, so it is refused.
        if (codePoint < 0x80)
            fail(String("Overlong encoding"));
    } else if (b <= 0xEF) {
        int c2 = continuation();
        codePoint = (b & 0x0F) << 12 | c1 << 6 | c2;
        if (codePoint < 0x800)
            fail(String("Overlong encoding"));
        // ED A0 80 decodes to 0xD800, half of a UTF-16 pair and no character of its own.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            fail(String("Unexpected surrogate"));
    } else {
        int c2 = continuation();
        int c3 = continuation();
        codePoint = (b & 0x07) << 18 | c1 << 12 | c2 << 6 | c3;
        if (codePoint < 0x10000)
            fail(String("Overlong encoding"));
        // F4 90 80 80 is 0x110000, one past the last code point.
        if (codePoint >= 0x110000)
            fail(String("Code point too high"));
    }
    // The column moves only after a whole code point is accepted, so an error reports the column
    // where the bad sequence began.
    ++position.column;
    return codePoint;
}

int CharacterSource::get() {
    int c = decode();
    if (c != 10 && c != 13)
        return c;
    // CR LF and LF CR are one line break: look at the next code point and take it when it is
    // the other half of the pair.
    CharacterSource next(*this);
    int d = next.decode();
    // The look-ahead ran on a copy, so a code point that is not the other half stays unread: LF LF
    // gives two line breaks.
    if (d == (c == 10 ? 13 : 10))
        *this = next;
    ++position.line;
    position.column = 1;
    return 10;
}
