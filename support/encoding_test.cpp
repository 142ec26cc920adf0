#include "support/encoding.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Going through std::string keeps the length, so a NUL byte inside the input survives. The String
// must accept malformed bytes here, because callers build it outside messageOf's try block.
String bytes(const std::string& raw) {
    return String(raw);
}

// An action that does not throw yields "(no exception)", which matches no expected message, so a
// missing error fails the comparison instead of passing unnoticed.
std::string messageOf(void (*action)(const String&), const String& input) {
    try {
        action(input);
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "(no exception)";
}

void toWide(const String& s) {
    WideString w(s);
}

// Stops only at -1, since 0 is an ordinary code point. On malformed input get() throws and ends
// the loop.
void readAll(const String& s) {
    CharacterSource source(s);
    while (source.get() != -1) {
    }
}

std::vector<int> codePoints(const String& s) {
    std::vector<int> result;
    CharacterSource source(s);
    for (int c = source.get(); c != -1; c = source.get())
        result.push_back(c);
    return result;
}

// count() includes the terminating 0, so expected vectors must end in 0 too.
std::vector<WideChar> units(const WideString& w) {
    return {w.data(), w.data() + w.count()};
}

// Only the pointer is handed on, so the vector must carry its own terminating 0.
std::string utf16Failure(const std::vector<WideChar>& text) {
    try {
        String s(text.data());
        return "(no exception)";
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
}

} // namespace

TEST(EncodingUTF8, DecodingErrorsGiveTheirExactMessages) {
    struct Case {
        std::string input;
        const char* message;
    } cases[] = {
        {"\x41\xC3\x28", "(unknown path)(0,1): Expected 0x80..0xBF, found 0x28(offset 0x00000003)"},
        {"\xC0\x80", "(unknown path)(0,0): Overlong encoding(offset 0x00000002)"},
        {"\xE0\x80\x80", "(unknown path)(0,0): Overlong encoding(offset 0x00000003)"},
        {"\xF0\x8F\xBF\xBF", "(unknown path)(0,0): Overlong encoding(offset 0x00000004)"},
        {"\xED\xA0\x80", "(unknown path)(0,0): Unexpected surrogate(offset 0x00000003)"},
        {"\xED\xBF\xBF", "(unknown path)(0,0): Unexpected surrogate(offset 0x00000003)"},
        {"\xF4\x90\x80\x80", "(unknown path)(0,0): Code point too high(offset 0x00000004)"},
        {"\x80",
         "(unknown path)(0,0): Expected 0x00..0x7F or 0xC0..0xF7, found 0x80(offset 0x00000001)"},
        {"ab\xFE",
         "(unknown path)(0,2): Expected 0x00..0x7F or 0xC0..0xF7, found 0xFE(offset 0x00000003)"},
        {"\xF8",
         "(unknown path)(0,0): Expected 0x00..0x7F or 0xC0..0xF7, found 0xF8(offset 0x00000001)"},
        {"\xC3",
         "(unknown path)(0,0): Expected 0x80..0xBF, found end of string(offset 0x00000001)"},
        {"\xE2\x82",
         "(unknown path)(0,0): Expected 0x80..0xBF, found end of string(offset 0x00000002)"},
        {"\xF0\x9F\x98",
         "(unknown path)(0,0): Expected 0x80..0xBF, found end of string(offset 0x00000003)"},
        // The first continuation byte is read before the lead byte's length is decided.
        {"\xE2\xC0", "(unknown path)(0,0): Expected 0x80..0xBF, found 0xC0(offset 0x00000002)"},
        // Lines and columns as the reader counts them.
        {"a\nb\x80",
         "(unknown path)(1,2): Expected 0x00..0x7F or 0xC0..0xF7, found 0x80(offset 0x00000004)"},
        {"\r\n\r\nx\xC3",
         "(unknown path)(2,2): Expected 0x80..0xBF, found end of string(offset 0x00000006)"},
        // The look-ahead after a line break fails while the break itself is read.
        {"\r\x80",
         "(unknown path)(0,1): Expected 0x00..0x7F or 0xC0..0xF7, found 0x80(offset 0x00000002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageOf(readAll, bytes(c.input)), c.message);
        // WideString must report the same position and wording as the reader, as both give the
        // user the same decoding errors.
        EXPECT_EQ(messageOf(toWide, bytes(c.input)), c.message);
    }
}

// The inputs sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
// and 0x10000. They also touch the edges of the surrogate gap, 0xD7FF and 0xE000, and the upper
// limit 0x10FFFF. As an example, E2 82 AC carries the bits 0x2, 0x02 and 0x2C, which join as
// 0x2000 + 0x80 + 0x2C = 0x20AC.
TEST(EncodingUTF8, DecodesEveryLengthUpToTheLimits) {
    struct Case {
        std::string input;
        int codePoint;
    } cases[] = {
        {"A", 0x41},
        {"\x7F", 0x7F},
        {"\xC2\x80", 0x80},
        {"\xC3\xA9", 0xE9},
        {"\xDF\xBF", 0x7FF},
        {"\xE0\xA0\x80", 0x800},
        {"\xE2\x82\xAC", 0x20AC},
        {"\xED\x9F\xBF", 0xD7FF},
        {"\xEE\x80\x80", 0xE000},
        {"\xEF\xBF\xBF", 0xFFFF},
        {"\xF0\x90\x80\x80", 0x10000},
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},
        {std::string(1, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        CharacterSource source(bytes(c.input));
        EXPECT_EQ(source.get(), c.codePoint);
        // One character advances the column by one however many bytes it takes; only the offset
        // moves by bytes.
        EXPECT_EQ(source.location().column, 1);
        EXPECT_EQ(source.offset(), static_cast<int>(c.input.size()));
        EXPECT_TRUE(source.atEnd());
        EXPECT_EQ(source.get(), -1);
    }
}

// Pairs are taken greedily from the left, and two equal characters never pair. "\n\r\n" is
// therefore LF CR plus a lone LF, two breaks, and "\r\n\n\r" is CR LF plus LF CR, also two. A CR
// at the very end still counts as a break, although nothing follows to look at.
TEST(EncodingUTF8, LineBreaksFoldToOneLineFeed) {
    struct Case {
        const char* input;
        std::vector<int> codePoints;
        int lines;
    } cases[] = {
        {"a\r\nb", {'a', 10, 'b'}, 1}, {"a\n\rb", {'a', 10, 'b'}, 1}, {"a\rb", {'a', 10, 'b'}, 1},
        {"a\nb", {'a', 10, 'b'}, 1},   {"\n\n", {10, 10}, 2},         {"\r\r", {10, 10}, 2},
        {"\r\n\r\n", {10, 10}, 2},     {"\n\r\n", {10, 10}, 2},       {"\r\n\n\r", {10, 10}, 2},
        {"x\r", {'x', 10}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        String s(c.input);
        EXPECT_EQ(codePoints(s), c.codePoints);
        CharacterSource source(s);
        while (source.get() != -1) {
        }
        EXPECT_EQ(source.location().line, c.lines);
    }

    CharacterSource source(String("ab\r\ncd"));
    source.get();
    source.get();
    EXPECT_EQ(source.location().column, 2);
    EXPECT_EQ(source.get(), 10);
    EXPECT_EQ(source.location().line, 1);
    EXPECT_EQ(source.location().column, 1);
    EXPECT_EQ(source.offset(), 4);
    EXPECT_EQ(source.get(), 'c');
    EXPECT_EQ(source.location().column, 2);
}

TEST(EncodingUTF8, EndOfTextLeavesTheLocationAndCopiesPeek) {
    CharacterSource source(String("xy"));
    // The copy has its own position, so reading from it leaves the source at offset 0 until it is
    // assigned back.
    CharacterSource peek = source;
    EXPECT_EQ(peek.get(), 'x');
    EXPECT_EQ(source.offset(), 0);
    source = peek;
    EXPECT_EQ(source.get(), 'y');
    // Taken after the last character, so both reads at the end can be shown to change nothing.
    Location before = source.location();
    EXPECT_EQ(source.get(), -1);
    EXPECT_EQ(source.get(), -1);
    EXPECT_EQ(source.location().offset, before.offset);
    EXPECT_EQ(source.location().column, before.column);
    EXPECT_EQ(source.location().line, before.line);

    EXPECT_EQ(CharacterSource(String()).get(), -1);
}

TEST(EncodingUTF8, AFileNamesItselfInTheMessage) {
    // Location needs nothing from a file object but a const path() and the ability to be copied.
    struct NamedFile {
        String path() const { return String("pics/a.txt"); }
    };
    // The temporary may go away after this statement, because Location keeps its own copy inside
    // FileOf.
    CharacterSource source(bytes("\xFF"), Location(NamedFile()));
    try {
        source.get();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "pics/a.txt(0,0): Expected 0x00..0x7F or 0xC0..0xF7, found "
                               "0xFF(offset 0x00000001)");
    }
    EXPECT_EQ(Location().path(), "(unknown path)");
    EXPECT_EQ(Location(NamedFile(), 3, 4).text(), "pics/a.txt(3,4)");
}

// Code points above 0xFFFF become two units. For 0x1F600, subtracting 0x10000 leaves 0xF600; its
// upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00. 0xFFFF itself still
// fits in one unit.
TEST(EncodingWideString, ConvertsAndFoldsLineBreaks) {
    struct Case {
        std::string input;
        std::vector<WideChar> units;
    } cases[] = {
        {"", {0}},
        {"A", {0x41, 0}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9, 0}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF, 0}},
        {"a\r\nb", {'a', 0x0A, 'b', 0}},
        {"a\n\rb\rc", {'a', 0x0A, 'b', 0x0A, 'c', 0}},
        {"\xEF\xBF\xBF", {0xFFFF, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        WideString w(bytes(c.input));
        EXPECT_EQ(w.count(), static_cast<int>(c.units.size()));
        EXPECT_EQ(units(w), c.units);
    }
    WideString none;
    EXPECT_EQ(units(none), std::vector<WideChar>{0});
}

// The texts contain no CR, since WideString would fold it and the way back would not reproduce the
// input.
TEST(EncodingUTF16, ConvertsToUTF8AndBack) {
    struct Case {
        std::vector<WideChar> text;
        std::string utf8;
    } cases[] = {
        {{0}, ""},
        {{'h', 'i', 0}, "hi"},
        {{0xD83D, 0xDE00, 0}, "\xF0\x9F\x98\x80"},
        {{0xE9, 0x20AC, 0}, "\xC3\xA9\xE2\x82\xAC"},
        {{0x7FF, 0x800, 0xFFFF, 0}, "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        String s(c.text.data());
        EXPECT_EQ(s.toStdString(), c.utf8);
        // The length leaves out the terminator: 0x7FF, 0x800 and 0xFFFF take 2 + 3 + 3 = 8 bytes.
        EXPECT_EQ(utf8Length(c.text.data()), static_cast<int>(c.utf8.size()));
        EXPECT_EQ(units(WideString(s)), c.text);
    }
}

// Offsets here count UTF-16 units and point at the unit that broke the rule. After a high
// surrogate that is the following unit, even if it is the terminating 0: 0x41, 0xD800, 0 fails at
// offset 2 with 0x0000 found. A complete pair is consumed first, so in 0xD83D, 0xDE00, 0xDE00 only
// the third unit is stray.
TEST(EncodingUTF16, StrayAndUnpairedSurrogatesGiveTheirExactMessages) {
    struct Case {
        std::vector<WideChar> text;
        const char* message;
    } cases[] = {
        {{0x41, 0xDC00, 0},
         "String offset 0x00000001: expected 0x0000..0xD800 or 0xE000..0xFFFF, found 0xDC00"},
        {{0xDFFF, 0},
         "String offset 0x00000000: expected 0x0000..0xD800 or 0xE000..0xFFFF, found 0xDFFF"},
        {{0x41, 0xD800, 0}, "String offset 0x00000002: expected 0xDC00..0xDFFF, found 0x0000"},
        {{0xD800, 0x41, 0}, "String offset 0x00000001: expected 0xDC00..0xDFFF, found 0x0041"},
        {{0xDBFF, 0xD800, 0xDC00, 0},
         "String offset 0x00000001: expected 0xDC00..0xDFFF, found 0xD800"},
        {{0xD83D, 0xDE00, 0xDE00, 0},
         "String offset 0x00000002: expected 0x0000..0xD800 or 0xE000..0xFFFF, found 0xDE00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(utf16Failure(c.text), c.message);
    }
}
