// The command line on Linux: argv, already UTF-8.
#ifndef _WIN32

#include "support/command_line.h"

#include <string>

std::vector<String> commandLineArguments(int argc, char** argv) {
    int total = 0;
    for (int i = 0; i < argc; ++i)
        total += static_cast<int>(std::char_traits<char>::length(argv[i]));
    // The lengths are summed first so that one buffer of the full size takes the arguments,
    // without their terminating zeros.
    String::Buffer buffer(new String::OwningImplementation(total));
    std::vector<String> arguments;
    for (int i = 0; i < argc; ++i) {
        // Each slice starts where the last one ended: after "ab" and an empty argument, the third
        // starts at 2.
        int start = buffer->end();
        int length = static_cast<int>(std::char_traits<char>::length(argv[i]));
        buffer->append(reinterpret_cast<const Byte*>(argv[i]), length);
        arguments.push_back(length == 0 ? String() : String(buffer, start, length));
    }
    return arguments;
}

#endif
