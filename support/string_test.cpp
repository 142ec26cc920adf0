/*
 * Exercises String through GoogleTest, checking both the text and how the bytes are stored.
 * Content is compared after conversion to std::string. Storage is checked by comparing buffer
 * references, claimed ends and capacities, because a wrong decision to share or copy could still
 * give the right text in a single result. The append tests therefore read the source strings again
 * after later appends, and cover operands that overlap the block being grown.
 */
#include "support/string.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::string text(const String& s) {
    return s.toStdString();
}

// Gives null for a literal's buffer and for the empty string, which has none, so callers assert on
// the result before reading capacity. The pointer is borrowed: the string must outlive its use.
String::OwningImplementation* owning(const String& s) {
    return dynamic_cast<String::OwningImplementation*>(s.buffer().get());
}

// A string whose buffer ends with it, as repeated appends leave it.
String grownString(const char* literal) {
    // Appending to the empty string moves the literal's bytes into an owning buffer and claims
    // them there; a bare String(literal) would report an end of -1. The final empty append keeps
    // that buffer.
    return String() + String(literal) + String();
}

} // namespace

TEST(StringFormat, HoldsEveryCharacterOfTheFormattedText) {
    String s = format("%i colours clipped", 3);
    EXPECT_EQ(s.length(), 17);
    EXPECT_EQ(text(s), "3 colours clipped");
    // The formatted bytes are written directly, not claimed through expand, so the end stays 0
    // although the length is 17. A later append therefore has to copy.
    EXPECT_EQ(s.buffer()->end(), 0);

    EXPECT_EQ(text(format("%f", 1.5)), "1.500000");
    EXPECT_EQ(text(format("%s-%i", "ab", -7)), "ab--7");
    EXPECT_TRUE(format("%s", "").empty());

    // The last character differs from the rest, so a long result that loses or overwrites its
    // final byte is noticed.
    std::string longText(5000, 'q');
    longText.back() = 'z';
    EXPECT_EQ(text(format("%s", longText.c_str())), longText);
}

// The minimum width counts the sign: -5 at width 3 gives "-05", and -1 at width 2 needs no
// padding. A longer number is not cut, as 123 at width 2 shows. INT_MIN is included because its
// magnitude does not fit in an int.
TEST(StringFormatter, DecimalTexts) {
    struct Case {
        int value;
        int width;
        const char* expected;
    } cases[] = {
        {INT_MIN, 0, "-2147483648"},
        {INT_MAX, 0, "2147483647"},
        {0, 0, "0"},
        {-5, 3, "-05"},
        {42, 5, "00042"},
        {-12, 0, "-12"},
        {123, 2, "123"},
        {9, 1, "9"},
        {-1, 2, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        String s{Decimal(c.value, c.width)};
        EXPECT_EQ(text(s), c.expected);
        // width() must equal the number of bytes written, since it is what tells a caller how much
        // room to make.
        EXPECT_EQ(Decimal(c.value, c.width).width(), s.length());
        EXPECT_EQ(text(String("n=") + Decimal(c.value, c.width)), std::string("n=") + c.expected);
    }
}

// Digits above the requested count are dropped from the left: 74565 is 0x12345, so four digits
// give "0x2345".
TEST(StringFormatter, HexTexts) {
    struct Case {
        DWORD value;
        int digits;
        bool prefix;
        const char* expected;
    } cases[] = {
        {74565, 4, true, "0x2345"},
        {255, 2, true, "0xFF"},
        {0xABCDEF, 8, false, "00ABCDEF"},
        {0xDEADBEEF, 8, true, "0xDEADBEEF"},
        {5, 1, false, "5"},
        {0, 8, true, "0x00000000"},
        {0xFFFFFFFF, 3, false, "FFF"},
        {0x3D, 2, true, "0x3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        String s{Hex(c.value, c.digits, c.prefix)};
        EXPECT_EQ(text(s), c.expected);
        EXPECT_EQ(text(String("at ") + Hex(c.value, c.digits, c.prefix)),
                  std::string("at ") + c.expected);
    }
    EXPECT_EQ(text(String(Hex(0x1234))), "0x00001234");
}

// The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and 0x800,
// 0xFFFF and 0x10000, up to the last code point, 0x10FFFF.
TEST(StringFormatter, CodePointWritesUTF8) {
    struct Case {
        int codePoint;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x0A, "\n"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePoint);
        EXPECT_EQ(text(String("x") + CodePoint(c.codePoint)), "x" + c.bytes);
        EXPECT_EQ(CodePoint(c.codePoint).width(), static_cast<int>(c.bytes.size()));
    }
}

TEST(StringAppend, GrowsInPlaceOnlyWhenTheStringEndsItsBuffer) {
    String s = grownString("ab");
    ASSERT_EQ(s.buffer()->end(), 2);

    String t = s + String("c");
    EXPECT_EQ(t.buffer(), s.buffer());
    EXPECT_EQ(s.buffer()->end(), 3);

    // s still has length 2 but the buffer now ends at 3, because t claimed a byte. Growing in
    // place here would overwrite t's "c" with "d".
    String u = s + String("d");
    EXPECT_FALSE(u.buffer() == s.buffer());

    EXPECT_EQ(text(s), "ab");
    EXPECT_EQ(text(t), "abc");
    EXPECT_EQ(text(u), "abd");
}

TEST(StringAppend, FirstAppendToADirectlyFilledBufferCopiesAtExactCapacity) {
    const WideChar wide[] = {'w', 'i', 0};
    struct Case {
        const char* name;
        String source;
    } cases[] = {
        {"literal", String("abc")},        {"format", format("%d", 123)},
        {"utf-16", String(wide)},          {"hex", String(Hex(0xAB, 2))},
        {"decimal", String(Decimal(-42))}, {"copy", String(std::string("xyz"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = text(c.source);
        String result = c.source + String("++");
        EXPECT_FALSE(result.buffer() == c.source.buffer());
        ASSERT_NE(owning(result), nullptr);
        // The new block holds the source and the two added bytes with no slack: "abc" gives 3 + 2
        // = 5.
        EXPECT_EQ(owning(result)->capacity(), c.source.length() + 2);
        EXPECT_EQ(result.start(), 0);
        EXPECT_EQ(text(result), before + "++");
        EXPECT_EQ(text(c.source), before);
    }
}

TEST(StringAppend, EveryOperandKindAppendsItsBytes) {
    String base = grownString("v");
    // Only this first append can extend base's buffer in place. The byte it claims stays claimed
    // after the temporary is gone, so the appends to base below have to copy.
    EXPECT_EQ(text(base + String("1")), "v1");
    EXPECT_EQ(text(base + "2"), "v2");
    EXPECT_EQ(text(base + Hex(3, 1, false)), "v3");
    EXPECT_EQ(text(base + Decimal(4)), "v4");
    EXPECT_EQ(text(base + CodePoint('5')), "v5");
    EXPECT_EQ(text(base), "v");
    EXPECT_EQ(text(String() + Decimal(6)), "6");
}

TEST(StringAppend, AnEmptyOperandSharesTheLeftBuffer) {
    String s("left");
    String r = s + String();
    EXPECT_EQ(r.buffer(), s.buffer());
    EXPECT_EQ(r.start(), s.start());
    EXPECT_EQ(r.length(), s.length());

    // The cut covers bytes 2 to 3 of a buffer that ends at 6, so a normal append would copy it.
    // Adding nothing must skip that and keep both buffer and start.
    String cut = grownString("abcdef").subString(2, 2);
    String r2 = cut + String("");
    EXPECT_EQ(r2.buffer(), cut.buffer());
    EXPECT_EQ(r2.start(), 2);
}

TEST(StringAppend, AStringAppendedToItselfOrToItsOwnPartKeepsItsText) {
    // Each left operand ends a buffer that is exactly full, so appending grows it in place by
    // moving it to a larger block: the bytes appended come from the block being replaced.
    String full = "ab" + String("cd");
    ASSERT_EQ(owning(full)->capacity(), full.length());
    EXPECT_EQ(text(full + full), "abcdabcd");

    String tail = "ef" + String("gh");
    // The right operand is "fg", a view into the same full block that the append replaces.
    EXPECT_EQ(text(tail + tail.subString(1, 2)), "efghfg");

    String doubled = "xyz" + String();
    std::string expected = "xyz";
    for (int i = 0; i < 6; ++i) {
        doubled = doubled + doubled;
        expected += expected;
    }
    EXPECT_EQ(text(doubled), expected);

    // The same through the buffer itself.
    String::Buffer buffer(new String::OwningImplementation(3));
    buffer->append(reinterpret_cast<const Byte*>("pqr"), 3);
    // The source pointer lies inside the buffer's own block, and going from 3 to 5 bytes forces
    // that block to move, so append must still find "qr" after the growth.
    buffer->append(buffer->data() + 1, 2);
    EXPECT_EQ(text(String(buffer, 0, 5)), "pqrqr");
}

TEST(StringAppend, RepeatedAppendsReuseTheBufferWithDoublingGrowth) {
    String s;
    std::string expected;
    int reallocations = 0;
    for (int i = 0; i < 4000; ++i) {
        const Byte* before = s.data();
        s = s + CodePoint('a' + i % 26);
        expected += static_cast<char>('a' + i % 26);
        // A changed address marks a new block. The first append counts too, since data() is null
        // for the empty string; capacities 1, 2, 4 and so on up to 4096 make 13 changes.
        if (s.data() != before)
            ++reallocations;
    }
    EXPECT_EQ(text(s), expected);
    EXPECT_EQ(s.buffer()->end(), 4000);
    // Doubling from the first copy reaches 4000 bytes in about a dozen steps.
    EXPECT_LE(reallocations, 14);
}

TEST(StringAppend, LiteralOnTheLeftBuildsOneExactBuffer) {
    String r = "ab" + String("cd");
    EXPECT_EQ(text(r), "abcd");
    ASSERT_NE(owning(r), nullptr);
    EXPECT_EQ(owning(r)->capacity(), 4);
    // The buffer ends with the result, so the next append grows in place.
    String more = r + String("e");
    // The capacity of 4 is full, so the bytes move to a larger block, yet the comparison holds
    // because it looks at the shared buffer object and not at the byte address.
    EXPECT_EQ(more.buffer(), r.buffer());

    EXPECT_EQ(text("only" + String()), "only");
    EXPECT_EQ(text("" + String("tail")), "tail");
    EXPECT_TRUE(("" + String()).empty());
}

TEST(StringSubString, SharesTheBufferAndLengthZeroIsEmpty) {
    String s = grownString("hello world");
    String w = s.subString(6, 5);
    EXPECT_EQ(text(w), "world");
    EXPECT_EQ(w.buffer(), s.buffer());
    EXPECT_EQ(w.start(), 6);

    for (int x : {0, 3, 11}) {
        SCOPED_TRACE(x);
        String e = s.subString(x, 0);
        EXPECT_TRUE(e.empty());
        EXPECT_FALSE(e.buffer().valid());
        EXPECT_EQ(e.data(), nullptr);
    }

    // A cut that does not end the buffer is copied before it grows.
    String h = s.subString(0, 5);
    // h ends at 5 while its buffer ends at 11; writing in place would replace the space in "hello
    // world".
    String h2 = h + String("!");
    EXPECT_EQ(text(h2), "hello!");
    EXPECT_EQ(text(s), "hello world");
    // The inner start is relative to the cut: 6 + 1 makes byte 7 of the buffer.
    EXPECT_EQ(text(s.subString(6, 5).subString(1, 3)), "orl");
}

TEST(StringCompare, EqualityWithStringsAndLiterals) {
    struct Case {
        String string;
        const char* literal;
        bool equal;
    } cases[] = {
        {String(), "", true},          {String(""), "", true},
        {String(), "a", false},        {String("abc"), "abc", true},
        {String("ab"), "abc", false},  {String("abc"), "ab", false},
        {String("abd"), "abc", false}, {grownString("xabcx").subString(1, 3), "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(c.string == c.literal, c.equal);
        EXPECT_EQ(c.string == String(c.literal), c.equal);
        // With the literal on the left, this relies on C++20 trying operator== with its operands
        // swapped; != below is likewise derived from ==.
        EXPECT_EQ(c.literal == c.string, c.equal);
    }
    EXPECT_TRUE(String("a") != String("b"));
    EXPECT_TRUE(String("ab") < String("b"));
    EXPECT_TRUE(String("a") < String("ab"));
    EXPECT_FALSE(String("ab") < String("ab"));
}

TEST(StringBytes, BytesBeyondASCIIAndEmbeddedZeroSurviveCopies) {
    const char raw[] = {'a', 0, '\xFF', 'b'};
    String s = String::copy(raw, 4);
    ASSERT_EQ(s.length(), 4);
    EXPECT_EQ(s[1], 0);
    // Byte is unsigned, so this reads as 255 and not as a negative char.
    EXPECT_EQ(s[2], 0xFF);
    EXPECT_EQ(s.toStdString(), std::string(raw, 4));
    EXPECT_TRUE(String::copy(raw, 0).empty());
}

TEST(StringBuffer, LiteralBufferRefusesToGrow) {
    String s("fixed");
    EXPECT_EQ(s.buffer()->end(), -1);
    try {
        s.buffer()->expand(1);
        // Reached only if expand returns normally, so a missing exception fails the test instead
        // of passing silently.
        FAIL() << "expand on a literal returned";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), systemMessage(E_FAIL));
    }
    EXPECT_THROW(s.buffer()->append(reinterpret_cast<const Byte*>("x"), 1), Exception);
}

TEST(StringBuffer, OwningBufferDoublesAndKeepsClaimedBytes) {
    String::Buffer buffer(new String::OwningImplementation(2));
    buffer->append(reinterpret_cast<const Byte*>("ab"), 2);
    buffer->append(reinterpret_cast<const Byte*>("cde"), 3);
    auto* o = static_cast<String::OwningImplementation*>(buffer.get());
    EXPECT_EQ(o->end(), 5);
    // Doubling goes on until the need of 5 is met: 2, 4, 8.
    EXPECT_EQ(o->capacity(), 8);
    EXPECT_EQ(text(String(buffer, 0, 5)), "abcde");

    // Growing from nothing reaches the need.
    String::Buffer empty(new String::OwningImplementation(0));
    // Doubling a capacity of 0 stays at 0, so growth needs another way to reach 3 here.
    empty->append(reinterpret_cast<const Byte*>("xyz"), 3);
    EXPECT_EQ(empty->end(), 3);
    EXPECT_EQ(text(String(empty, 0, 3)), "xyz");
}
