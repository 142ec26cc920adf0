/*
 * Gives the program's arguments as Strings, the program's name first: on Windows by splitting the
 * wide command line again, elsewhere straight from argv.
 */
#include "app/batch/command_line.h"

#ifdef _WIN32

#include "support/exception.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

std::vector<String> commandLineArguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        throw lastErrorException(String("Parsing command line"));
    // The array is one block that LocalFree must release; the destructor does so even when
    // building a String throws.
    struct Release {
        LPWSTR* wide;
        ~Release() { LocalFree(wide); }
    } release{wide};
    std::vector<String> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(String(static_cast<const WideChar*>(wide[i])));
    return arguments;
}

#else

#include <string>

std::vector<String> commandLineArguments(int argc, char** argv) {
    std::vector<String> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(String(std::string(argv[i])));
    return arguments;
}

#endif
