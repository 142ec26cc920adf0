/*
 * Turns the inputs of the command line into the list of pictures one run converts, and names the
 * files each conversion leaves behind. listBatchPictures opens the folders, gives each input its
 * output base, refuses two inputs with one base and keeps this shard's share. outputsExist asks
 * for exactly the names outputNames gives, so a new kind of output has to be added there for
 * skipping to notice it. Pictures are picked by name and file type; their content is not read
 * here.
 */
#include "app/batch/batch_picture.h"

#include "app/driver/output_base_name.h"
#include "support/exception.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Paths go through UTF-8 both ways, so names outside the ANSI code page survive on Windows.
fs::path pathOf(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string nameOf(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Changes A to Z only, whatever the locale, so the bytes of a multi-byte UTF-8 character pass
// through whole.
std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isPictureName(const std::string& name) {
    if (name.empty() || name[0] == '.')
        return false;
    std::string lower = lowerCase(name);
    // This program's own decoded pictures, from an earlier run into the same folder.
    if (lower.size() >= 8 && lower.compare(lower.size() - 8, 8, "_out.png") == 0)
        return false;
    // The last dot counts: "a.b.PNG" gives "png". A name ending in a dot gives an empty extension,
    // which matches none of the known ones.
    size_t dot = lower.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = lower.substr(dot + 1);
    for (const char* known : {"png", "jpg", "jpeg", "bmp", "gif", "webp"})
        if (extension == known)
            return true;
    return false;
}

[[noreturn]] void folderFailed(const std::string& folder, const std::error_code& error) {
    throw Exception(String("Reading folder " + folder + " : " + error.message()));
}

// The pictures of a folder in name order, each named as folder + separator + file name.
std::vector<std::string> folderPictures(const std::string& folder) {
    std::error_code error;
    // With an error code the constructor does not throw, and a failed open leaves the end
    // iterator. Unchecked, an unreadable folder would look like an empty one.
    fs::directory_iterator entries(pathOf(folder), error);
    if (error)
        folderFailed(folder, error);
    std::vector<std::string> names;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            folderFailed(folder, error);
        std::string name = nameOf(entries->path().filename());
        // An entry whose type cannot be read is left out like a subfolder; it does not end the
        // listing.
        std::error_code ignored;
        if (isPictureName(name) && entries->is_regular_file(ignored))
            names.push_back(name);
    }
    // A failing increment also turns the iterator into the end one, so the loop stops as if the
    // folder were read through. This check tells the two apart.
    if (error)
        folderFailed(folder, error);
    if (names.empty())
        throw Exception(String("No pictures in folder " + folder));
    // The system lists entries in no promised order, and shards started separately must agree on
    // every picture's index. The order is by bytes: "f10.png" comes before "f2.png".
    std::sort(names.begin(), names.end());
    // folder must not be empty, as back() needs a character; the caller tests that before it opens
    // a folder.
    bool separated = folder.back() == '/';
#ifdef _WIN32
    // "C:" means the current folder of that drive; a slash after it would name the drive's root
    // instead.
    separated = separated || folder.back() == '\\' || folder.back() == ':';
#endif
    for (std::string& name : names)
        name = folder + (separated ? "" : "/") + name;
    return names;
}

// The file-name part of a name (after the last separator).
std::string fileNamePart(const std::string& name) {
    size_t start = name.find_last_of(
#ifdef _WIN32
        "/\\:"
#else
        "/"
#endif
    );
    return start == std::string::npos ? name : name.substr(start + 1);
}

// What two bases are compared as: the same file whatever the spelling of the path.
std::string sameFileKey(const std::string& base) {
    // Works on the text alone, so the files need not exist yet: "./a/x" and "a/x" both become
    // "a/x".
    std::string key = nameOf(pathOf(base).lexically_normal());
#ifdef _WIN32
    // Windows' file names do not tell case apart.
    key = lowerCase(key);
#endif
    return key;
}

bool mayWritePalettes(const BatchOptions& options) {
    using Mode = MatcherSettings::Mode;
    const MatcherSettings& settings = options.settings.matcher;
    // With matching off the answer is no, whatever the rest says. Otherwise automatic mode is
    // enough by itself, while an automatic background counts only when the settings use no ROM.
    if (settings.match == MatcherSettings::Match::off)
        return false;
    return settings.mode == Mode::automatic ||
           (settings.background == MatcherSettings::autoBackground && !settings.usesRom());
}

} // namespace

std::vector<BatchPicture> listBatchPictures(const BatchOptions& options) {
    std::vector<std::string> inputs;
    for (const String& given : options.inputs) {
        std::string name = given.toStdString();
        std::error_code error;
        // A name that is no folder, or cannot be looked up, stays in the list as a picture. A
        // missing file then fails in its own conversion and the others still run.
        if (!name.empty() && fs::is_directory(pathOf(name), error)) {
            std::vector<std::string> found = folderPictures(name);
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else
            inputs.push_back(name);
    }

    std::vector<BatchPicture> pictures;
    // Keeps the input that first took each base, so that a clash can name both pictures.
    std::map<std::string, std::string> inputOfBase;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string base = outputBaseName(String(inputs[i])).toStdString();
        // options.output goes before the output folder. It is the same for every input, so a
        // second picture would be refused below.
        if (!options.output.empty())
            base = options.output.toStdString();
        else if (!options.outputDirectory.empty()) {
            std::string folder = options.outputDirectory.toStdString();
            bool separated = folder.back() == '/';
#ifdef _WIN32
            separated = separated || folder.back() == '\\';
#endif
            base = folder + (separated ? "" : "/") + fileNamePart(base);
        }
        // Every shard checks the whole list, so that no shard of a bad run writes anything.
        auto [at, added] = inputOfBase.emplace(sameFileKey(base), inputs[i]);
        if (!added) {
            // The bases clash; comparing the inputs tells why. "a/x.png" and "./a/x.png" are one
            // file given twice, while "b/x.gif" and "b/x.png" are two files sharing the base
            // "b/x".
            if (sameFileKey(at->second) == sameFileKey(inputs[i]))
                throw UsageError(String("\"" + inputs[i] + "\" is given twice"));
            throw UsageError(String("\"" + at->second + "\" and \"" + inputs[i] +
                                    "\" would write the same outputs (" + base + "_out.*)"));
        }
        // Of 7 pictures in 3 shards, shard 0 takes indexes 0, 3 and 6. With more shards than
        // pictures, a shard's list may stay empty.
        if (static_cast<int>(i % options.shardCount) == options.shardIndex)
            pictures.push_back({String(inputs[i]), String(base)});
    }
    return pictures;
}

std::vector<String> outputNames(const String& base, const BatchOptions& options) {
    std::vector<String> names;
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
        names.push_back(base + String(suffix));
    if (mayWritePalettes(options))
        names.push_back(base + String("_out.palettes"));
    if (options.dos) {
        names.push_back(base + String("_out.com"));
        names.push_back(base + String("_out.bsv"));
    }
    if (options.writeSettings)
        names.push_back(base + String("_out.json"));
    return names;
}

bool outputsExist(const BatchPicture& picture, const BatchOptions& options) {
    for (const String& name : outputNames(picture.base, options)) {
        std::error_code error;
        // A folder of that name or a failed lookup counts as missing, so the picture is converted
        // again. Only presence is asked for, not content.
        if (!fs::is_regular_file(pathOf(name.toStdString()), error))
            return false;
    }
    return true;
}
