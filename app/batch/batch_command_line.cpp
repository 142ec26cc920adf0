/*
 * Rebuilds a command line from a set of options, as one string that can be run again. Settings are
 * first turned into words the option parser accepts: numbers in shortest exact form, enum values
 * through name tables, special values by keyword. Each value then passes through quoteWord before
 * it joins the line, so the shell hands the parser the same text. The program name comes first and
 * the input last.
 */
#include "app/batch/batch_command_line.h"

#include <charconv>
#include <string>

namespace {

// The shortest text that reads back as exactly this number.
std::string exact(double value) {
    // Without a precision argument, to_chars picks the shortest digits that from_chars, which the
    // parser uses, turns back into the same double. That form fits easily in 64 characters.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A diffusion share in its fixed point (256 = 1.0): the fraction is exact in binary, and the
// parser's truncation of fraction * 256 gives the same integer back.
std::string diffusion(int value) {
    // For example 255 becomes 0.99609375, and the parser's multiplication by 256 gives exactly 255
    // again.
    return exact(value / double(MatcherSettings::wholeShare));
}

} // namespace

std::string quoteWord(const std::string& word) {
#ifdef _WIN32
    // An empty word has to be quoted, or it would vanish from the line and shift the words after
    // it.
    bool plain = !word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos;
    if (plain)
        return word;
    // Backslashes are literal except before a quote, where they double.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The held-back run is written once the next character is known: one backslash before a
        // quote becomes three and then the quote, while one before a letter stays one.
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows directly, so a trailing run doubles too; otherwise its last
    // backslash would escape that quote.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
#else
    bool plain = !word.empty();
    for (char c : word) {
        // A list of allowed characters: anything else, including bytes above ASCII, forces quotes.
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string("_-+./:=,@%").find(c) != std::string::npos;
        plain = plain && safe;
    }
    if (plain)
        return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds an escaped
    // one and reopens them: it's becomes 'it'\''s'.
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
#endif
}

String batchCommandLine(const String& program, const BatchOptions& options) {
    // Indexed by the enum's value, so the order must match the enum and the list in parseMode.
    static const char* const modes[] = {"text40", "text80", "1bpp", "2bpp", "auto"};
    static const char* const matches[] = {"auto", "on", "off"};
    const MatcherSettings& matcher = options.settings.matcher;
    const TelevisionSettings& television = options.settings.television;
    std::string line = quoteWord(program.toStdString());
    auto add = [&line](const std::string& name, const std::string& value) {
        line += ' ';
        line += name;
        line += ' ';
        line += quoteWord(value);
    };
    // The parser has no way to turn a switch off, so off is expressed by leaving it out.
    auto flag = [&line](const char* name, bool on) {
        if (on) {
            line += ' ';
            line += name;
        }
    };
    add("--mode", modes[static_cast<int>(matcher.mode)]);
    add("--palette", std::to_string(matcher.palette));
    // The parser takes only 0 to 15 as numbers here, so the automatic choice must go out as a
    // word.
    add("--background", matcher.background == MatcherSettings::autoBackground
                            ? std::string("auto")
                            : std::to_string(matcher.background));
    add("--char-height", matcher.characterHeight == MatcherSettings::doubledHeight
                             ? std::string("doubled")
                             : std::to_string(matcher.characterHeight));
    add("--match", matches[static_cast<int>(matcher.match)]);
    add("--horizontal-diffusion", diffusion(matcher.horizontalDiffusion));
    add("--vertical-diffusion", diffusion(matcher.verticalDiffusion));
    flag("--new-cga", television.newCGA);
    flag("--fix-primaries", television.fixPrimaries);
    add("--hue", exact(television.hue));
    add("--saturation", exact(television.saturation));
    add("--contrast", exact(television.contrast));
    add("--brightness", exact(television.brightness));
    flag("--auto-brightness", television.autoBrightness);
    flag("--auto-saturation", television.autoSaturation);
    flag("--fix-black-white", television.autoContrastMono);
    flag("--no-clipping", television.autoContrastClip);
    // A fresh object supplies the defaults, so an option is left out exactly when the parser would
    // arrive at the same value without it.
    BatchOptions defaults;
    if (options.fit != defaults.fit)
        add("--fit", fitModeName(options.fit));
    if (options.size.width != defaults.size.width || options.size.height != defaults.size.height)
        add("--size",
            std::to_string(options.size.width) + "x" + std::to_string(options.size.height));
    if (!(options.rom == defaults.rom))
        add("--rom", options.rom.toStdString());
    if (!options.output.empty())
        add("--output", options.output.toStdString());
    // Quoting can't protect a leading dash, since the shell strips the quotes before the parser
    // sees the word.
    std::string input = options.input.toStdString();
    // A name that looks like an option is an input only after "--".
    if (!input.empty() && input[0] == '-')
        line += " --";
    line += ' ';
    line += quoteWord(input);
    return String(line);
}
