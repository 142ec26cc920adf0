// UTF-16 to UTF-8 on any units: a stray or unpaired surrogate throws, anything else converts,
// and the UTF-8 it gives reads back as the same units.
#include "support/encoding.h"
#include "support/exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<WideChar> units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        WideChar unit = static_cast<WideChar>(data[i] | data[i + 1] << 8);
        // The text ends at its first 0; line breaks fold on the way back, so leave them out.
        if (unit == 0 || unit == 10 || unit == 13)
            unit = 'x';
        units.push_back(unit);
    }
    units.push_back(0);

    bool wellFormed = true;
    for (std::size_t i = 0; i + 1 < units.size(); ++i) {
        bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        if (high && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            wellFormed = false;
    }

    int length;
    try {
        length = utf8Length(units.data());
    } catch (const Exception&) {
        if (wellFormed)
            __builtin_trap();
        return 0;
    }
    if (!wellFormed)
        __builtin_trap();
    std::string bytes(static_cast<std::size_t>(length), '\0');
    writeUTF8(units.data(), reinterpret_cast<Byte*>(bytes.data()));
    WideString back{String(bytes)};
    if (back.count() != static_cast<int>(units.size()))
        __builtin_trap();
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (back.data()[i] != units[i])
            __builtin_trap();
    }
    return 0;
}
