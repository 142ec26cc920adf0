/*
 * Runs outputBaseName over a table of paths, with dots in folder names, several dots, a final dot
 * and no file name at all. The rows use '/' alone as separator, so they hold on Windows too.
 */
#include "app/driver/output_base_name.h"

#include <gtest/gtest.h>

namespace {

TEST(OutputBaseName, CutsOnlyTheFileNamesExtension) {
    struct Case {
        const char* input;
        const char* base;
    } cases[] = {
        {"pic.png", "pic"},
        {"pic", "pic"},
        {"dir.b/pic", "dir.b/pic"},
        {"dir.b/pic.png", "dir.b/pic"},
        {"a.b/c.d/pic.x.png", "a.b/c.d/pic.x"},
        {"./pic.png", "./pic"},
        {"../pic", "../pic"},
        {"/abs.dir/pic.PNG", "/abs.dir/pic"},
        {"pic.", "pic"},
        {"dir/", "dir/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outputBaseName(String(c.input)).toStdString(), c.base);
    }
}

} // namespace
