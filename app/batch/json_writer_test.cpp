/*
 * Checks the JSON writer from its parts to the whole: numbers, then quoted text, then the layout
 * of an object. The expected texts are spelled out byte for byte, so a change in spacing or member
 * order fails here even if the JSON stays valid.
 */
#include "app/batch/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

TEST(JSONWriter, NumbersReadBackExactly) {
    // Fractions without an exact binary form, and the smallest and largest magnitudes, where lost
    // digits or a short buffer would show.
    for (double value :
         {0.1, 1.0 / 3, -2.5e-300, 1e300, 123456789.123456789,
          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(value);
        std::string text = JSONWriter::number(value);
        // Exact equality is meant: 17 digits have to give back the same double, not a near one.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value);
        EXPECT_EQ(text.find(','), std::string::npos);
    }
    // The general format drops trailing zeros, so whole numbers stay short.
    EXPECT_EQ(JSONWriter::number(1), "1");
    EXPECT_EQ(JSONWriter::number(0.1), "0.10000000000000001"); // 17 significant digits
    EXPECT_EQ(JSONWriter::number(std::nan("")), "null");
    EXPECT_EQ(JSONWriter::number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(JSONWriter::number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JSONWriter, StringsAreEscaped) {
    // out includes the surrounding quotes. In the malformed cases, count the replacements: each
    // rejected byte gives one U+FFFD, so the three bytes of a surrogate give three.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab\r", "\"line\\nfeed\\ttab\\r\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Not UTF-8: a lone continuation byte, an overlong form, a surrogate, a cut sequence.
        {"a\x80z", "\"a\xef\xbf\xbdz\""},
        {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"\xe2\x82", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(JSONWriter::quoted(c.in), c.out);
    }
}

TEST(JSONWriter, ObjectLayout) {
    JSONWriter json;
    json.add("width", 640);
    json.add("matched", true);
    json.add("level", 0.5);
    // Too large for 32 bits, so this value needs the long long overload.
    json.add("steps", 12345678901LL);
    json.addNull("psnr");
    json.add("name", String("pic"));
    json.add("outputs", std::vector<String>{String("a"), String("b")});
    // An empty list must still be written, as [] and not as null.
    json.add("none", std::vector<String>{});
    EXPECT_EQ(json.text(), "{\n"
                           "  \"width\": 640,\n"
                           "  \"matched\": true,\n"
                           "  \"level\": 0.5,\n"
                           "  \"steps\": 12345678901,\n"
                           "  \"psnr\": null,\n"
                           "  \"name\": \"pic\",\n"
                           "  \"outputs\": [\"a\", \"b\"],\n"
                           "  \"none\": []\n"
                           "}\n");
    // An object without members keeps its two lines and has no comma.
    EXPECT_EQ(JSONWriter().text(), "{\n}\n");
}

} // namespace
