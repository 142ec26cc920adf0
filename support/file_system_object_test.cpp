/*
 * Checks file objects and the handles they open against real files on a POSIX system, and path
 * texts, hashes and comparisons on objects built in memory. The file tests share a fixture that
 * gives each of them its own temporary directory, and they write or read back through standard
 * streams so that the code under test is not its own witness. Expected errors are compared as
 * complete message texts. The object tests need no files and cover absent objects, roots, named
 * children and the console.
 */
#include "support/file_system_object.h"

#include "support/exception.h"
#include "support/handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

std::string text(const String& s) {
    return s.toStdString();
}

// Returns the message instead of letting the exception escape, so a test can compare it as text.
// An action that does not throw yields "(no exception)", which then fails the comparison visibly.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return text(e.message());
    }
    return "(no exception)";
}

// A fresh directory for each test, removed afterwards.
class FileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvane-file-XXXXXX");
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real name only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string pathOf(const std::string& name) const { return directory + "/" + name; }
    FileSystemObject object(const std::string& name) const {
        return FileSystemObject(String(pathOf(name)));
    }
    void writeBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the test opens it.
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    }
    std::string readBytes(const std::string& name) const {
        std::ifstream in(pathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string directory;
};

TEST_F(FileTest, ContentsReadsTheWholeFile) {
    writeBytes("empty", "");
    // The length is given explicitly because the first byte is NUL, which would otherwise end the
    // literal at once. The bytes also include 0xFF, so both ends of the byte range pass through
    // contents().
    writeBytes("rom", std::string("\x00\x01\xFFxyz", 6));
    EXPECT_EQ(object("empty").contents().length(), 0);
    String contents = object("rom").contents();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents.data()), contents.length()),
              std::string("\x00\x01\xFFxyz", 6));
}

TEST_F(FileTest, OpenWriteReplacesAndWritesBytes) {
    // The old text is longer than the new one, so any part of it left behind would show up after
    // "newer".
    writeBytes("out.dat", "a much longer old text");
    {
        // The inner scope closes the handle before the file is read back.
        Handle handle = object("out.dat").openWrite();
        handle.write("new", 3);
        handle.write(String("er"));
        EXPECT_EQ(handle.length(), 5);
    }
    EXPECT_EQ(readBytes("out.dat"), "newer");
}

TEST_F(FileTest, OpenReadReadsInPiecesAndReportsTheEnd) {
    writeBytes("data", "abcdef");
    Handle handle = object("data").openRead();
    EXPECT_EQ(handle.length(), 6);
    EXPECT_EQ(text(handle.path()), pathOf("data"));
    char buffer[4];
    // Six bytes read through a four-byte buffer come as 4, then 2, then 0. A short read is not an
    // error for read(), while readExactly() throws when even one byte is lacking.
    EXPECT_EQ(handle.read(buffer, 4), 4);
    EXPECT_EQ(handle.read(buffer, 4), 2);
    EXPECT_EQ(handle.read(buffer, 4), 0);
    EXPECT_EQ(failureOf([&] { handle.readExactly(buffer, 1); }),
              "End of file reading file " + pathOf("data"));
}

TEST_F(FileTest, FailuresNameTheFile) {
    // The name refers to how a case opens the file, not to its permissions: the last case has to
    // open it for writing.
    writeBytes("readonly", "x");
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"missing", [&] { object("missing.png").openRead(); },
         "Opening file " + pathOf("missing.png") + " : No such file or directory"},
        {"missing contents", [&] { object("missing.png").contents(); },
         "Opening file " + pathOf("missing.png") + " : No such file or directory"},
        {"missing directory", [&] { object("no/such.png").openWrite(); },
         "Opening file " + pathOf("no/such.png") + " : No such file or directory"},
        {"directory", [&] { FileSystemObject(String(directory)).openRead(); },
         "Opening file " + directory + " : Is a directory"},
        {"directory for writing", [&] { FileSystemObject(String(directory)).openWrite(); },
         "Opening file " + directory + " : Is a directory"},
        {"write to a file opened for reading", [&] { object("readonly").openRead().write("x", 1); },
         "Writing file " + pathOf("readonly") + " : Bad file descriptor"},
        {"read from a file opened for writing",
         [&] {
             char c;
             object("readonly").openWrite().read(&c, 1);
         },
         "Reading file " + pathOf("readonly") + " : Bad file descriptor"},
    };
    // The cases run in table order. The last one empties "readonly" by opening it for writing,
    // which is harmless because the case that reads from it is done by then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.action), c.message);
    }
}

TEST_F(FileTest, ContentsRefusesTwoGigabytes) {
    // Sparse: no disk space is used and nothing is read.
    std::string name = pathOf("huge");
    { std::ofstream(name, std::ios::binary); }
    // Growing the file to exactly 2^31 = 2147483648 bytes hits the first refused length.
    ASSERT_EQ(truncate(name.c_str(), off_t(1) << 31), 0);
    EXPECT_EQ(failureOf([&] { object("huge").contents(); }), "2Gb or more in file " + name);
    ASSERT_EQ(truncate(name.c_str(), (off_t(1) << 31) - 1), 0);
    // One byte less is checked through length() only, since contents() would allocate and read
    // nearly 2 GB.
    EXPECT_EQ(object("huge").openRead().length(), (std::int64_t(1) << 31) - 1);
}

TEST_F(FileTest, EveryNameLinuxAllowsCanBeOpened) {
    // Backslash, colon, trailing dot and space are ordinary characters in the slash syntax. The
    // space after \xBC also ends the hex escape, which would otherwise take in the following "be"
    // as digits.
    const char* names[] = {"a\\b.png", "\xC3\xBC ber.png", "trailing. ", "a:b*c?"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        {
            Handle handle = object(name).openWrite();
            handle.write(String(name));
        }
        EXPECT_EQ(readBytes(name), name);
        EXPECT_EQ(text(object(name).contents()), name);
        EXPECT_EQ(text(object(name).path()), pathOf(name));
    }
}

TEST_F(FileTest, RelativeNamesUseTheCurrentDirectoryReadOnce) {
    // This has to come before the chdir below: it makes sure that the kept directory is the one
    // the test started in.
    FileSystemObject start = currentDirectory();
    char* cwd = getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(text(start.path()), cwd);
    EXPECT_EQ(readCurrentDirectory(), start);

    // Later changes of the working directory do not move relative names.
    ASSERT_EQ(chdir(directory.c_str()), 0);
    FileSystemObject relative(String("x.png"));
    EXPECT_EQ(text(relative.path()), std::string(cwd) + "/x.png");
    EXPECT_EQ(currentDirectory(), start);
    EXPECT_FALSE(readCurrentDirectory() == start);
    // The working directory belongs to the whole process, so it is put back before TearDown
    // removes the directory and later tests run.
    ASSERT_EQ(chdir(cwd), 0);
    // Called with a null buffer, getcwd allocates the text itself and leaves it to the caller to
    // free.
    free(cwd);
}

TEST(FileObjectTest, AbsentObject) {
    FileSystemObject none;
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(text(none.path()), "(unknown path)");
    EXPECT_EQ(text(none.name()), "");
    EXPECT_FALSE(none.parent().valid());
    EXPECT_EQ(none, FileSystemObject());
    EXPECT_FALSE(none == RootDirectory());
    EXPECT_EQ(text(Handle().path()), "(unknown path)");
}

TEST(FileObjectTest, RootsAndTheirTexts) {
    DriveRootDirectory c(2);
    EXPECT_EQ(text(c.path()), "C:");
    EXPECT_EQ(text(DriveRootDirectory(0).path()), "A:");
    EXPECT_EQ(text(DriveRootDirectory(25).path()), "Z:");
    EXPECT_TRUE(c.isRoot());
    EXPECT_EQ(c.parent(), c);
    // Comparing pointers is stricter than the line above: it proves that parent() returned the
    // drive's singleton and not merely an equal object.
    EXPECT_EQ(c.parent().implementation().get(), c.implementation().get());
    EXPECT_EQ(c.hash(), 3);

    UNCRootDirectory unc(String("server"), String("share"));
    EXPECT_EQ(text(unc.path()), "\\\\server\\share");
    // Only equality is asked for here, because a share's parent() makes a new object.
    EXPECT_EQ(unc.parent(), unc);
    // In 32-bit arithmetic that wraps, as the hash itself is computed.
    EXPECT_EQ(unc.hash(),
              static_cast<int>(static_cast<std::uint32_t>(foldHash(String("server"))) * 67u +
                               static_cast<std::uint32_t>(foldHash(String("share")))));

    RootDirectory windowsRoot(PathSyntax::windows);
    EXPECT_EQ(text(windowsRoot.path()), "");
    EXPECT_EQ(windowsRoot.hash(), 0);
    RootDirectory root;
    EXPECT_EQ(text(root.path()), "/");
    EXPECT_EQ(root.parent().implementation().get(), root.implementation().get());

    // A plain root equals every root; other roots only their own kind and value.
    EXPECT_EQ(windowsRoot, c);
    EXPECT_EQ(root, unc);
    EXPECT_FALSE(c == DriveRootDirectory(3));
    // The same two roots as in the first comparison of this group, with the operands swapped: now
    // the drive's compare decides, and it accepts drives only.
    EXPECT_FALSE(c == windowsRoot);
    EXPECT_FALSE(unc == UNCRootDirectory(String("server"), String("other")));
}

TEST(FileObjectTest, NamedObjectsBelowEachRoot) {
    using Named = FileSystemObject::NamedImplementation;
    // Builds the named object directly on the parent's implementation, so these checks do not
    // depend on the path parser.
    auto child = [](const FileSystemObject& parent, const char* name) {
        return FileSystemObject(Reference<FileSystemObject::Implementation>(
            new Named(parent.implementation(), String(name))));
    };
    struct Case {
        FileSystemObject parent;
        const char* path;
    } cases[] = {
        {DriveRootDirectory(2), "C:\\x"},
        {UNCRootDirectory(String("s"), String("d")), "\\\\s\\d\\x"},
        {RootDirectory(PathSyntax::windows), "\\x"},
        {RootDirectory(), "/x"},
        {child(RootDirectory(), "a"), "/a/x"},
        {child(DriveRootDirectory(2), "a"), "C:\\a\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileSystemObject x = child(c.parent, "x");
        EXPECT_EQ(text(x.path()), c.path);
        EXPECT_EQ(text(x.name()), "x");
        EXPECT_FALSE(x.isRoot());
        EXPECT_EQ(x.parent(), c.parent);
        // The names are short enough for plain int arithmetic. Below "C:\a" the parent's hash is 3
        // * 67 - 16 = 185, so "x" gives 185 * 67 + 7 = 12402.
        EXPECT_EQ(x.hash(), c.parent.hash() * 67 + ('x' - 113));
        EXPECT_EQ(x, child(c.parent, "x"));
        EXPECT_FALSE(x == child(c.parent, "y"));
    }
}

TEST(FileObjectTest, FoldHashWrapsIn32Bits) {
    EXPECT_EQ(foldHash(String()), 0);
    EXPECT_EQ(foldHash(String("a")), 'a' - 113);
    EXPECT_EQ(foldHash(String("ab")), ('a' - 113) * 67 + ('b' - 113));
    // Bytes count unsigned.
    EXPECT_EQ(foldHash(String("\xFF")), 0xFF - 113);
    std::uint32_t h = 0;
    // Each 'z' adds 122 - 113 = 9, so the sum first passes 2^32 at the sixth character; forty of
    // them wrap many times over.
    std::string longName(40, 'z');
    for (char c : longName)
        h = h * 67 + static_cast<unsigned char>(c) - 113;
    EXPECT_EQ(foldHash(String(longName)), static_cast<int>(h));
}

TEST(FileObjectTest, ConsoleStandsForStandardOutput) {
    Console console;
    EXPECT_EQ(text(console.path()), "(console)");
    EXPECT_EQ(text(console.name()), "(console)");
    EXPECT_EQ(console.hash(), 27);
    EXPECT_FALSE(console.isRoot());
    EXPECT_EQ(console.parent(), RootDirectory());
    EXPECT_EQ(console, Console());
    EXPECT_FALSE(console == RootDirectory());
    // With the plain root on the left even its wide comparison must refuse the console, which is
    // not a root.
    EXPECT_FALSE(RootDirectory() == console);
}

} // namespace
