// One JSON object, built member by member, for scripts that read torvane-batch's results.
#pragma once

#include "support/string.h"

#include <string>
#include <vector>

class JSONWriter {
public:
    // Numbers keep 17 significant digits, so a double reads back as the same double; NaN and
    // the infinities, which JSON cannot hold, are written as null.
    void add(const char* name, double value);
    void add(const char* name, int value);
    void add(const char* name, long long value);
    void add(const char* name, bool value);
    // Text is UTF-8; bytes that are not valid UTF-8 become U+FFFD.
    void add(const char* name, const String& value);
    void add(const char* name, const std::vector<String>& values);
    void addNull(const char* name);

    // The object, one member per line, ending with a line feed.
    std::string text() const;

    static std::string number(double value);
    static std::string quoted(const std::string& text);

private:
    void member(const char* name, const std::string& value);

    std::vector<std::string> members;
};
