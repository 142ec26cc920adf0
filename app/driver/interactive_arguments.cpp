/*
 * Reads the arguments from left to right into one result, with later options overriding earlier
 * ones of the same name. Each argument is a picture name, the end-of-options mark or an option,
 * and the first one that does not fit ends the parse with an Exception naming it.
 */
#include "app/driver/interactive_arguments.h"

#include "support/exception.h"

#include <string>

namespace {

[[noreturn]] void badArgument(const std::string& text) {
    throw Exception(String(text));
}

} // namespace

InteractiveArguments parseInteractiveArguments(const std::vector<String>& arguments) {
    InteractiveArguments result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i].toStdString();
        // An empty argument or a lone "-" counts as a picture name, as does everything after "--",
        // so a file called "-x.png" can still be given.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (!result.input.empty())
                badArgument("unexpected argument \"" + argument + "\": give one picture");
            result.input = arguments[i];
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::string value;
        std::size_t equals = argument.find('=');
        // Only the first equals sign splits, so "--rom=a=b" gives the value "a=b".
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (name == "--fit" || name == "--size" || name == "--rom" ||
                   name == "--settings") {
            if (i + 1 >= arguments.size())
                badArgument(name + " needs a value");
            // Advancing i consumes the value, whatever it looks like: "--rom --fit" names a ROM
            // file called "--fit".
            value = arguments[++i].toStdString();
        }
        if (name == "--fit") {
            if (!parseFitMode(value, result.fit))
                badArgument(name + ": \"" + value +
                            "\" is not one of auto, off, contain, cover or stretch");
        } else if (name == "--size") {
            if (!parseFrameSize(value, result.size))
                badArgument(name + ": \"" + value + "\" is not WxH with W from 1 to " +
                            std::to_string(largestFrameWidth) + " and H from 1 to " +
                            std::to_string(largestFrameHeight));
        } else if (name == "--write-settings") {
            // Testing for the sign rather than for a value also refuses "--write-settings=".
            if (equals != std::string::npos)
                badArgument(name + " takes no value");
            result.writeSettings = true;
        } else if (name == "--settings") {
            // Reached with an empty value by "--settings=" or by an empty following argument.
            if (value.empty())
                badArgument(name + " needs the settings file's name");
            result.settings = String(value);
        } else if (name == "--rom") {
            if (value.empty())
                badArgument(name + " needs the character ROM's file name");
            result.rom = String(value);
        } else {
            badArgument("unknown option " + name);
        }
    }
    return result;
}
