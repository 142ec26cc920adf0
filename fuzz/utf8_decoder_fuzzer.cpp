// The UTF-8 reader on any bytes: it decodes or throws an Exception, and what it accepts comes
// back byte for byte from the UTF-16 conversion (line breaks aside, which it folds). The
// message form of any bytes is valid UTF-8.
#include "support/encoding.h"
#include "support/exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    String text(std::string(reinterpret_cast<const char*>(data), size));
    bool valid = true;
    std::u32string codePoints;
    try {
        CharacterSource source(text);
        for (int c = source.get(); c != -1; c = source.get()) {
            if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                __builtin_trap();
            codePoints.push_back(static_cast<char32_t>(c));
        }
        if (!source.atEnd())
            __builtin_trap();
    } catch (const Exception&) {
        valid = false;
    }

    // Any bytes become a message that a message box can take.
    String message = messageText(text);
    try {
        WideString wide(message);
    } catch (const Exception&) {
        __builtin_trap();
    }
    if (valid && !(message == text))
        __builtin_trap();

    if (valid && text.toStdString().find_first_of("\r\n") == std::string::npos &&
        text.toStdString().find('\0') == std::string::npos) {
        WideString wide(text);
        int length = utf8Length(wide.data());
        if (length != text.length())
            __builtin_trap();
        std::string back(static_cast<std::size_t>(length), '\0');
        writeUTF8(wide.data(), reinterpret_cast<Byte*>(back.data()));
        if (back != text.toStdString())
            __builtin_trap();
    }
    return 0;
}
