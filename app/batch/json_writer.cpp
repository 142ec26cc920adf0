/*
 * Builds a JSON object as text. The add overloads turn their value into finished JSON and hand it
 * to member, which stores one "name": value string in the order of the calls; text joins these
 * strings with commas. Everything textual, names included, goes through quoted, which keeps the
 * output valid UTF-8 whatever bytes come in.
 */
#include "app/batch/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string JSONWriter::number(double value) {
    if (!std::isfinite(value))
        return "null";
    // to_chars ignores the locale: the decimal point is always '.'.
    char buffer[32];
    // The longest result has 24 characters (sign, 17 digits, point, and an exponent such as
    // e-308), so the buffer cannot run out and the error code needs no check.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
size_t utf8SequenceLength(const std::string& text, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char first = byte(i);
    size_t length;
    unsigned lowest;
    unsigned codePoint;
    if (first < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could only start overlong forms. lowest catches the
    // longer ones: e0 80 80 decodes to 0, below 0x800.
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2, lowest = 0x80, codePoint = first & 0x1f;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3, lowest = 0x800, codePoint = first & 0x0f;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4, lowest = 0x10000, codePoint = first & 0x07;
    } else
        return 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        // Each following byte adds six bits: e2 82 ac goes from 2 to 0x82 to 0x20ac, the euro
        // sign.
        codePoint = codePoint << 6 | (byte(i + k) & 0x3f);
    }
    // Surrogates are not characters in UTF-8, and f4 90 80 80 would give 0x110000, past the last
    // code point.
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint < 0xe000))
        return 0;
    return length;
}

} // namespace

std::string JSONWriter::quoted(const std::string& text) {
    std::string result = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            result += "\xef\xbf\xbd"; // U+FFFD
            // Only one byte is given up, so a valid character right after a bad byte survives.
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            result += '\\';
            result += static_cast<char>(c);
        } else if (c == '\n')
            result += "\\n";
        else if (c == '\t')
            result += "\\t";
        else if (c == '\r')
            result += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            // Six characters and the terminating zero fit.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            result += escape;
        } else
            result.append(text, i, length);
        i += length;
    }
    return result + "\"";
}

// value must be JSON already: it is stored as it stands, and only the name is quoted here.
void JSONWriter::member(const char* name, const std::string& value) {
    members.push_back(quoted(name) + ": " + value);
}

void JSONWriter::add(const char* name, double value) {
    member(name, number(value));
}
void JSONWriter::add(const char* name, int value) {
    member(name, std::to_string(value));
}
void JSONWriter::add(const char* name, long long value) {
    member(name, std::to_string(value));
}
// Text must come as a String: a bare char pointer would convert to bool and be written as true.
void JSONWriter::add(const char* name, bool value) {
    member(name, value ? "true" : "false");
}
void JSONWriter::add(const char* name, const String& value) {
    member(name, quoted(value.toStdString()));
}
void JSONWriter::addNull(const char* name) {
    member(name, "null");
}

void JSONWriter::add(const char* name, const std::vector<String>& values) {
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i)
        list += (i == 0 ? "" : ", ") + quoted(values[i].toStdString());
    member(name, list + "]");
}

std::string JSONWriter::text() const {
    std::string result = "{\n";
    // JSON allows no comma after the last member. Without members the result is "{\n}\n".
    for (size_t i = 0; i < members.size(); ++i)
        result += "  " + members[i] + (i + 1 < members.size() ? ",\n" : "\n");
    return result + "}\n";
}
