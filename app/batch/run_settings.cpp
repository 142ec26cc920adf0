/*
 * Builds the text of a picture's settings file and adds it to the picture's outputs.
 * addSettingsOutput has runSettingsText compose the text from the input's size and checksum, the
 * settings and the line from runCommandLine. The input is read at that moment, so one that cannot
 * be read throws before anything is added.
 */
#include "app/batch/run_settings.h"

#include "settings/settings_file.h"
#include "support/exception.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct InputFacts {
    long long size = 0;
    std::string crc32;
};

InputFacts inputFacts(const String& name) {
    std::string path = name.toStdString();
    // Going through u8string makes the path take the name's bytes as UTF-8 on every platform.
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())),
                     std::ios::binary);
    if (!in)
        throw Exception("Reading file " + name + " : cannot be opened");
    InputFacts facts;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last block is usually short and sets the stream's fail state, yet its bytes count:
        // 100000 bytes arrive as 65536 and then 34464.
        std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
        facts.size += got;
    }
    // The loop ends alike at the end of the file and on an error; only bad() tells them apart.
    if (in.bad())
        throw Exception("Reading file " + name + " : read failed");
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
    facts.crc32 = hex;
    return facts;
}

} // namespace

std::vector<std::string> runCommandLine(const BatchOptions& options, const String& base) {
    return commandLineWords("torvane-batch", batchSettingsJSON(options), {"-o", base.toStdString()},
                            options.input.toStdString());
}

std::string runSettingsText(const BatchOptions& options, const String& base,
                            const std::string& program) {
    InputFacts facts = inputFacts(options.input);
    nlohmann::ordered_json json;
    json["program"] = program.empty() ? batchVersion().toStdString() : program;
    json["input"] = {
        {"name", options.input.toStdString()}, {"size", facts.size}, {"crc32", facts.crc32}};
    json["settings"] = batchSettingsJSON(options);
    json["commandLine"] = commandLineText(runCommandLine(options, base));
    // With replace, a name that is not valid UTF-8 gets substitute characters; the default handler
    // would throw.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void addSettingsOutput(OutputSet& outputs, const BatchOptions& options, const String& base,
                       const std::string& program) {
    std::string text = runSettingsText(options, base, program);
    // The lambda holds its own copy of text, which it needs if it runs after this function has
    // returned.
    outputs.add(base + "_out.json", [text](const Handle& file) {
        file.write(text.data(), static_cast<int>(text.size()));
    });
}
