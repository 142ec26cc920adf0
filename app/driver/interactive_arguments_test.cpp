/*
 * Feeds parseInteractiveArguments whole command lines and checks what comes back. A helper splits
 * each line into words; one table holds lines that must parse, with the fields they should give,
 * and the other holds lines that must throw, with the exact message. Each row is parsed into a
 * fresh result, so the order of the rows doesn't matter.
 */
#include "app/driver/interactive_arguments.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Extraction skips runs of white space, so "" gives an empty vector and no word is ever empty.
// Quotes mean nothing here: a file name with a space in it would arrive as two arguments.
std::vector<String> words(const std::string& line) {
    std::vector<String> result;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        result.push_back(String(word));
    return result;
}

TEST(InteractiveArguments, ThePictureAndItsFitting) {
    struct Case {
        const char* line;
        const char* input;
        FitMode fit;
        // Rows without --size expect 640 x 200, the size that has to stand when the option is
        // absent.
        int width, height;
    } cases[] = {
        {"", "", FitMode::automatic, 640, 200},
        {"photo.jpg", "photo.jpg", FitMode::automatic, 640, 200},
        {"--fit cover --size 320x200 photo.jpg", "photo.jpg", FitMode::cover, 320, 200},
        {"photo.jpg --fit=off", "photo.jpg", FitMode::off, 640, 200},
        {"--size=912x524 -- --fit", "--fit", FitMode::automatic, 912, 524},
        {"-", "-", FitMode::automatic, 640, 200},
        {"--rom roms/cga.u33 photo.jpg", "photo.jpg", FitMode::automatic, 640, 200},
        {"photo.jpg --rom=cga.u33", "photo.jpg", FitMode::automatic, 640, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        InteractiveArguments a = parseInteractiveArguments(words(c.line));
        EXPECT_EQ(a.input.toStdString(), c.input);
        EXPECT_EQ(a.fit, c.fit);
        EXPECT_EQ(a.size.width, c.width);
        EXPECT_EQ(a.size.height, c.height);
    }
    // The table has no column for the ROM, so its value is checked here, once given and once
    // absent.
    EXPECT_EQ(parseInteractiveArguments(words("--rom roms/cga.u33 a.png")).rom.toStdString(),
              "roms/cga.u33");
    EXPECT_EQ(parseInteractiveArguments(words("a.png")).rom.toStdString(), "");
}

TEST(InteractiveArguments, MistakesNameTheOption) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"--fit", "--fit needs a value"},
        {"--fit squeeze a.png",
         "--fit: \"squeeze\" is not one of auto, off, contain, cover or stretch"},
        {"--size 0x0 a.png", "--size: \"0x0\" is not WxH with W from 1 to 912 and H from 1 to 524"},
        {"--mode 2bpp a.png", "unknown option --mode"},
        {"a.png b.png", "unexpected argument \"b.png\": give one picture"},
        {"a.png --rom", "--rom needs a value"},
        {"--rom= a.png", "--rom needs the character ROM's file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Stays in place if nothing is thrown, so a line accepted by mistake fails with a readable
        // text instead of passing unnoticed.
        std::string message = "(no exception)";
        try {
            parseInteractiveArguments(words(c.line));
        } catch (const Exception& e) {
            message = e.message().toStdString();
        }
        EXPECT_EQ(message, c.message);
    }
}

} // namespace
