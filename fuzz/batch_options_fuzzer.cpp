// The batch program's option parser on any command line (the input split at 0 bytes into
// arguments): it gives options or throws a UsageError or Exception, and never crashes.
#include "app/batch/batch_options.h"
#include "support/exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<String> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(String(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(String(current));
    try {
        BatchOptions options = parseBatchOptions(arguments);
        if (options.mode < 0 || options.mode > 4 || options.palette < 0 || options.palette > 3 ||
            options.background < 0 || options.background > 16 || options.characterHeight < 0 ||
            options.characterHeight > 8)
            __builtin_trap();
    } catch (const UsageError&) {
    } catch (const Exception&) {
    }
    return 0;
}
