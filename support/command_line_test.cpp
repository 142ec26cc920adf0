#include "support/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The arguments keep their bytes and order, an empty one is the empty String, and the others
// are slices of one buffer (copying an argument list copies no bytes).
TEST(CommandLine, ArgumentsAreSlicesOfOneBufferInOrder) {
    std::string texts[] = {"torvane", "", "b\xC3\xA4r.png", "--mode=1bpp", ""};
    char* argv[5];
    for (int i = 0; i < 5; ++i)
        argv[i] = texts[i].data();
    std::vector<String> arguments = commandLineArguments(5, argv);
    ASSERT_EQ(arguments.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(arguments[i].toStdString(), texts[i]);
    }
    EXPECT_TRUE(arguments[1].empty());
    EXPECT_TRUE(arguments[0].buffer() == arguments[2].buffer());
    EXPECT_TRUE(arguments[2].buffer() == arguments[3].buffer());
    EXPECT_EQ(arguments[2].start(), 7);
    EXPECT_EQ(arguments[3].start(), 7 + 8); // "b\xC3\xA4r.png" is eight bytes
    EXPECT_TRUE(commandLineArguments(0, nullptr).empty());
}

} // namespace
