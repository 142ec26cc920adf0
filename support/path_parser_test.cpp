/*
 * Checks parseFileSystemObject by comparing the path text of its result with tables of names, once
 * for the Windows syntax and once for the slash syntax. checkTable runs the rows through parse and
 * failureOf, against a base directory that windowsRelative or slashRelative builds with the same
 * parser. Other tests look at what path texts cannot show: equality of objects, single component
 * names, malformed UTF-8 and a missing base directory. Both syntaxes run on every platform, since
 * the syntax is an argument.
 */
#include "support/file_system_object.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase {
    const char* name;
    const char* path; // expected path text, or null for "Invalid path"
};

FileSystemObject parse(const std::string& name, const FileSystemObject& relativeTo,
                       PathSyntax syntax) {
    return parseFileSystemObject(String(name), relativeTo, syntax);
}

// Returns a text even when nothing is thrown, so a name wrongly accepted shows up as a failed
// comparison.
std::string failureOf(const std::string& name, const FileSystemObject& relativeTo,
                      PathSyntax syntax) {
    try {
        parse(name, relativeTo, syntax);
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "(no exception)";
}

void checkTable(const PathCase* begin, const PathCase* end, const FileSystemObject& relativeTo,
                PathSyntax syntax) {
    for (const PathCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string("name \"") + c->name + "\"");
        if (c->path == nullptr) {
            EXPECT_EQ(failureOf(c->name, relativeTo, syntax), "Invalid path");
            continue;
        }
        // Caught for each row, so one unexpected exception is recorded and the remaining rows
        // still run.
        try {
            EXPECT_EQ(parse(c->name, relativeTo, syntax).path().toStdString(), c->path);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// R: C:\work\pics, made with the Windows syntax from the drive root.
FileSystemObject windowsRelative() {
    // The name has its own drive and separator, so the parse starts at drive root 2 and does not
    // use the directory passed in.
    return parse("C:\\work\\pics", RootDirectory(PathSyntax::windows), PathSyntax::windows);
}

FileSystemObject slashRelative() {
    return parse("/home/ann", RootDirectory(), PathSyntax::slash);
}

TEST(PathWindowsTest, NamesGiveTheirPathTexts) {
    // For "sub/../a.png" the parser collects "sub" and "..", with "a.png" as the last component;
    // going down to sub and back up leaves C:\work\pics, and a.png is added there. "../../../../x"
    // climbs more levels than there are, and the parent of a root is the root, so it ends as C:\x.
    // In "sub/" the trailing separator is skipped before the end is tested, so sub is still the
    // last component. "//server/" is accepted with an empty share.
    const PathCase cases[] = {
        {"a.png", "C:\\work\\pics\\a.png"},
        {"./a.png", "C:\\work\\pics\\a.png"},
        {"sub/../a.png", "C:\\work\\pics\\a.png"},
        {"sub///a.png", "C:\\work\\pics\\sub\\a.png"},
        {"sub\\\\a.png", "C:\\work\\pics\\sub\\a.png"},
        {"sub/a.png", "C:\\work\\pics\\sub\\a.png"},
        {"sub/", "C:\\work\\pics\\sub"},
        {"sub//", "C:\\work\\pics\\sub"},
        {".", "C:\\work\\pics"},
        {"./", "C:\\work\\pics"},
        {"..", "C:\\work"},
        {"../..", "C:"},
        {"../../../../x", "C:\\x"},
        {"C:/../../x", "C:\\x"},
        {"C:/", "C:"},
        {"c:\\", "C:"},
        {"C:\\\\x", "C:\\x"},
        {"z:/a/b", "Z:\\a\\b"},
        // Linux has no drive current directories: a drive-relative name starts at the root.
        {"C:x", "C:\\x"},
        {"C:", "C:"},
        {"/x", "\\x"},
        {"\\x\\y", "\\x\\y"},
        {"/", ""},
        {"/..", ""},
        {"//server/share", "\\\\server\\share"},
        {"\\\\server\\share\\a\\b", "\\\\server\\share\\a\\b"},
        {"//server//share//a", "\\\\server\\share\\a"},
        {"//server/share/..", "\\\\server\\share"},
        {"//server/", "\\\\server\\"},
        {"a|b", "C:\\work\\pics\\a|b"},
        {"\xC3\xBC.png", "C:\\work\\pics\\\xC3\xBC.png"},
        {"a.b/c", "C:\\work\\pics\\a.b\\c"},
        {".hidden", "C:\\work\\pics\\.hidden"},
    };
    // "1:x" is not a drive, and a colon is forbidden in a name.
    const PathCase invalid[] = {
        {"1:x", nullptr},     {"", nullptr},     {"a:b:c", nullptr},    {"a*b", nullptr},
        {"a?b", nullptr},     {"a\tb", nullptr}, {"a.", nullptr},       {"a ", nullptr},
        {"a<b", nullptr},     {"a>b", nullptr},  {"a\"b", nullptr},     {"sub./x", nullptr},
        {"sub /x", nullptr},  {"...", nullptr},  {"//server", nullptr}, {"\\\\server", nullptr},
        {"a/b\x01", nullptr},
    };
    FileSystemObject relative = windowsRelative();
    // Most rows build on this text, so a wrong base stops the test here instead of failing them
    // one by one.
    ASSERT_EQ(relative.path().toStdString(), "C:\\work\\pics");
    checkTable(cases, cases + std::size(cases), relative, PathSyntax::windows);
    // In "a:b:c" the first colon makes a drive, and the second is then forbidden inside the
    // component "b:c". Only "." and ".." are special, so "..." fails as a name ending in a dot.
    // "sub./x" shows that this rule holds for folders too, and "//server" ends before the
    // separator that must follow the server.
    checkTable(invalid, invalid + std::size(invalid), relative, PathSyntax::windows);
}

TEST(PathWindowsTest, EquivalentNamesGiveEqualObjects) {
    FileSystemObject relative = windowsRelative();
    auto object = [&](const char* name) { return parse(name, relative, PathSyntax::windows); };
    EXPECT_EQ(object("a.png"), object("./a.png"));
    EXPECT_EQ(object("a.png"), object("sub/../a.png"));
    EXPECT_EQ(object("."), relative);
    EXPECT_EQ(object("sub/"), object("sub"));
    EXPECT_EQ(object("c:/"), DriveRootDirectory(2));
    // Compares addresses: the parser must hand back the drive root's own object, not an equal
    // copy. Index 2 is 'C' - 'A'.
    EXPECT_EQ(object("C:/").implementation().get(), DriveRootDirectory(2).implementation().get());
    EXPECT_FALSE(object("a.png") == object("b.png"));
    EXPECT_FALSE(object("D:/a") == object("C:/a"));
    // Names are compared by their bytes: case matters.
    EXPECT_FALSE(object("A.png") == object("a.png"));
    // The share itself is the root, so ".." cannot climb from it to the server.
    EXPECT_TRUE(object("//s/share").isRoot());
    EXPECT_EQ(object("//s/share"), UNCRootDirectory(String("s"), String("share")));
}

TEST(PathWindowsTest, ComponentsKeepThePathsBytes) {
    // A space is refused only at the end of a component; inside one it is kept.
    FileSystemObject object = parse("sub\\x y.png", windowsRelative(), PathSyntax::windows);
    EXPECT_EQ(object.name().toStdString(), "x y.png");
    EXPECT_EQ(object.parent().name().toStdString(), "sub");
    EXPECT_EQ(object.parent().parent(), windowsRelative());
}

TEST(PathSlashTest, NamesGiveTheirPathTexts) {
    // Only '/' separates here, so "a\b" and "C:x" are single names below the base, and the endings
    // and characters that Windows refuses are ordinary. The empty name is invalid in both
    // syntaxes.
    const PathCase cases[] = {
        {"5788005.u33", "/home/ann/5788005.u33"},
        {"a\\b", "/home/ann/a\\b"},
        {"pics/a.png", "/home/ann/pics/a.png"},
        {"pics//a.png/", "/home/ann/pics/a.png"},
        {"./pics/../a.png", "/home/ann/a.png"},
        {".", "/home/ann"},
        {"..", "/home"},
        {"../..", "/"},
        {"../../../..", "/"},
        {"../../x", "/x"},
        {"/x", "/x"},
        {"//x", "/x"},
        {"///x//y", "/x/y"},
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"C:x", "/home/ann/C:x"},
        {"a*b?c<d>e\"f", "/home/ann/a*b?c<d>e\"f"},
        {"a.", "/home/ann/a."},
        {"a ", "/home/ann/a "},
        {"a\tb", "/home/ann/a\tb"},
        {"...", "/home/ann/..."},
        {"\xC3\xBC.png", "/home/ann/\xC3\xBC.png"},
        {"", nullptr},
    };
    FileSystemObject relative = slashRelative();
    ASSERT_EQ(relative.path().toStdString(), "/home/ann");
    checkTable(cases, cases + std::size(cases), relative, PathSyntax::slash);
}

TEST(PathSlashTest, NulIsTheOnlyForbiddenCodePoint) {
    EXPECT_THROW(
        {
            try {
                // The length is given because a C string would end at the NUL; the name is the
                // three bytes a, NUL, b.
                parseFileSystemObject(String::copy("a\0b", 3), slashRelative(), PathSyntax::slash);
            } catch (const Exception& e) {
                EXPECT_EQ(e.message().toStdString(), "Invalid path");
                // Thrown again after its text is checked, so that EXPECT_THROW sees it too.
                throw;
            }
        },
        Exception);
}

TEST(PathSlashTest, RelativeToAWindowsDirectoryKeepsBackslashTexts) {
    // The ROM name is parsed with the slash syntax against the current directory, which on
    // Windows is a Windows object.
    EXPECT_EQ(parse("5788005.u33", windowsRelative(), PathSyntax::slash).path().toStdString(),
              "C:\\work\\pics\\5788005.u33");
    EXPECT_EQ(parse("a\\b", windowsRelative(), PathSyntax::slash).path().toStdString(),
              "C:\\work\\pics\\a\\b");
    // The text looks like a folder and a file, yet the object is one component whose name contains
    // the backslash.
    EXPECT_EQ(parse("a\\b", windowsRelative(), PathSyntax::slash).name().toStdString(), "a\\b");
}

TEST(PathTest, MalformedUTF8IsAnErrorOnlyInTheWindowsSyntax) {
    // Windows names come from UTF-16 and must decode; Linux names are bytes, kept as they are.
    EXPECT_EQ(failureOf("a\xC3(", windowsRelative(), PathSyntax::windows),
              "(unknown path)(0,1): Expected 0x80..0xBF, found 0x28(offset 0x00000003)");
    // 0x80 can only continue a sequence, not start one. In both names the bad byte is the third,
    // and the offset 3 counts it as read.
    EXPECT_EQ(failureOf("x/\x80", windowsRelative(), PathSyntax::windows),
              "(unknown path)(0,2): Expected 0x00..0x7F or 0xC0..0xF7, found "
              "0x80(offset 0x00000003)");
    FileSystemObject root = RootDirectory(PathSyntax::slash);
    FileSystemObject bytes = parse("d\xFF/x\x80\xC3(.png", root, PathSyntax::slash);
    EXPECT_EQ(bytes.path().toStdString(), "/d\xFF/x\x80\xC3(.png");
    EXPECT_EQ(bytes.name().toStdString(), "x\x80\xC3(.png");
    EXPECT_EQ(bytes.parent().path().toStdString(), "/d\xFF");
    // path() keeps the raw bytes; messageText spells out those that are not valid UTF-8, so 0xFF
    // becomes the four characters \xFF.
    EXPECT_EQ(messageText(bytes.path()).toStdString(), "/d\\xFF/x\\x80\\xC3(.png");
}

TEST(PathTest, RelativeNameNeedsADirectory) {
    // An empty FileSystemObject has no implementation to start from. The absolute name below
    // starts at the root and does not need one.
    EXPECT_EQ(failureOf("a", FileSystemObject(), PathSyntax::slash), "Invalid path");
    EXPECT_EQ(parse("/a", FileSystemObject(), PathSyntax::slash).path().toStdString(), "/a");
}

} // namespace
