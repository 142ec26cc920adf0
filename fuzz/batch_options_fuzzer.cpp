// The batch program's option parser on any command line (the input split at 0 bytes into
// arguments): it gives options that hold together or throws a UsageError or Exception, and
// never crashes.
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
        // Whatever the parser accepts is a run the program can make: settings in range (a
        // refusal here is a parser that let a bad value through) and a sound batch.
        try {
            options.settings.validate();
        } catch (const Exception&) {
            __builtin_trap();
        }
        if (options.jobs < 1 || options.shardCount < 1 || options.shardIndex < 0 ||
            options.shardIndex >= options.shardCount)
            __builtin_trap();
    } catch (const UsageError&) {
    } catch (const Exception&) {
    }
    return 0;
}
