// The command line on Windows: the wide command line, split as the C runtime splits it.
#ifdef _WIN32

#include "support/command_line.h"

#include "support/encoding.h"
#include "support/exception.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

std::vector<String> commandLineArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        throw lastErrorException(String("Parsing command line"));
    // The system allocates the list; it goes back with LocalFree on every way out.
    struct Release {
        LPWSTR* wide;
        ~Release() { LocalFree(wide); }
    } release{wide};
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += utf8Length(reinterpret_cast<const WideChar*>(wide[i]));
    String::Buffer buffer(new String::OwningImplementation(total));
    std::vector<String> arguments;
    for (int i = 0; i < count; ++i) {
        const WideChar* argument = reinterpret_cast<const WideChar*>(wide[i]);
        int start = buffer->end();
        int length = utf8Length(argument);
        buffer->expand(length);
        writeUTF8(argument, buffer->data() + start);
        arguments.push_back(length == 0 ? String() : String(buffer, start, length));
    }
    return arguments;
}

#endif
