/*
 * Runs Handle against real descriptors, mostly the two ends of a pipe, and checks returned counts,
 * exact exception messages and the moment a descriptor closes. Pipe makes the ends and closes
 * those it still holds; a test that gives an end to an owning handle first sets that field to -1,
 * so one side alone closes it. The tests on standardOutput share a process-wide variable, which
 * the fixture saves and restores around each of its tests.
 */
#include "support/handle.h"

#include "support/exception.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

std::string messageOf(const Exception& e) {
    return e.message().toStdString();
}

bool isOpen(int descriptor) {
    return fcntl(descriptor, F_GETFD) != -1;
}

// A pipe whose ends are closed at the end of the test unless a handle took them over.
class Pipe {
public:
    Pipe() {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (readEnd >= 0)
            close(readEnd);
        // The -1 makes a second call do nothing, so the destructor after an explicit closeRead
        // does not close a number the system may have given out again.
        readEnd = -1;
    }
    void closeWrite() {
        if (writeEnd >= 0)
            close(writeEnd);
        writeEnd = -1;
    }
    // Returns what the pipe holds now. While the write end is open, a blocking read on an empty
    // pipe would wait forever; O_NONBLOCK makes that read return -1 instead, which ends the loop,
    // and the old flags go back afterwards.
    std::string drain() {
        std::string text;
        char buffer[256];
        int flags = fcntl(readEnd, F_GETFL);
        fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
        for (;;) {
            ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        fcntl(readEnd, F_SETFL, flags);
        return text;
    }

    int readEnd;
    int writeEnd;
};

TEST(HandleTest, NothingToWriteOrReadMakesNoSystemCall) {
    // An invalid descriptor would fail any call, so succeeding shows that none was made.
    Handle invalid;
    EXPECT_FALSE(invalid.usable());
    EXPECT_NO_THROW(invalid.write("x", 0));
    EXPECT_NO_THROW(invalid.write(String()));
    char buffer[1];
    EXPECT_EQ(invalid.read(buffer, 0), 0);
}

// Each action runs on a handle holding -1, so the system answers EBADF; the last one differs in
// having a Console, which shows that the path in the message comes from the handle's file.
TEST(HandleTest, FailuresNameTheFileAndTheSystemText) {
    Handle invalid;
    char buffer[4];
    struct Case {
        const char* what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"write", [&] { invalid.write("abc", 3); },
         "Writing file (unknown path) : Bad file descriptor"},
        {"read", [&] { invalid.read(buffer, 4); },
         "Reading file (unknown path) : Bad file descriptor"},
        {"length", [&] { invalid.length(); },
         "Obtaining length of file (unknown path) : Bad file descriptor"},
        {"console", [&] { Handle(-1, Console()).write("abc", 3); },
         "Writing file (console) : Bad file descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(messageOf(e), c.message);
        }
    }
}

TEST(HandleTest, ReadingAtTheEndOfDataGivesZero) {
    Pipe pipe;
    Handle reader(pipe.readEnd, FileSystemObject());
    ASSERT_EQ(::write(pipe.writeEnd, "ab", 2), 2);
    // With the last writer closed, an emptied pipe answers 0; were it open, the second read would
    // block.
    pipe.closeWrite();
    char buffer[8];
    // Fewer bytes than asked for are not an error.
    EXPECT_EQ(reader.read(buffer, 8), 2);
    // The writer has gone: the end of the data, not a failure.
    EXPECT_EQ(reader.read(buffer, 8), 0);
    EXPECT_EQ(reader.read(buffer, 8), 0);
}

TEST(HandleTest, ReadExactlyGathersPiecesAndReportsAShortFile) {
    Pipe pipe;
    Handle reader(pipe.readEnd, FileSystemObject());
    ASSERT_EQ(::write(pipe.writeEnd, "abc", 3), 3);
    ASSERT_EQ(::write(pipe.writeEnd, "def", 3), 3);
    char buffer[8] = {};
    reader.readExactly(buffer, 5);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    pipe.closeWrite();
    try {
        // Of the six bytes written, only "f" is left: the first read gives 1, the next 0, and
        // readExactly throws although part of the data came.
        reader.readExactly(buffer, 2);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(messageOf(e), "End of file reading file (unknown path)");
    }
}

TEST(HandleTest, ShortWriteGoesOnAndNamesTheSystemsReason) {
    Pipe pipe;
    // Non-blocking, so that the write into the full pipe fails with EAGAIN; a blocking one would
    // wait forever, as nothing reads meanwhile.
    fcntl(pipe.writeEnd, F_SETFL, O_NONBLOCK);
    Handle writer(pipe.writeEnd, FileSystemObject());
    // More than the pipe holds: the system takes part of it and reports success; the write of
    // the rest then fails with the real reason, not a stale or unspecified one.
    std::string bytes(1 << 20, 'x');
    // A stale code planted on purpose: the message below must carry EAGAIN from the failing write,
    // not this.
    errno = ENOENT;
    try {
        writer.write(bytes.data(), static_cast<int>(bytes.size()));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(messageOf(e),
                  std::string("Writing file (unknown path) : ") + std::strerror(EAGAIN));
    }
    // Whatever arrived is the start of the data, with nothing lost or repeated in between.
    std::string arrived(1 << 20, 0);
    ssize_t count = ::read(pipe.readEnd, arrived.data(), arrived.size());
    ASSERT_GT(count, 0);
    EXPECT_EQ(arrived.substr(0, count), bytes.substr(0, count));

    // Every write to this Linux device fails with ENOSPC, which gives a full disk without filling
    // one; where it cannot be opened, the check is skipped.
    int full = ::open("/dev/full", O_WRONLY);
    if (full >= 0) {
        Handle disk(full, FileSystemObject(String("/dev/full")));
        try {
            disk.write(bytes.data(), 100);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(messageOf(e),
                      std::string("Writing file /dev/full : ") + std::strerror(ENOSPC));
        }
        ::close(full);
    }
}

TEST(HandleTest, OwningHandleClosesWhenItsLastCopyGoes) {
    Pipe pipe;
    int descriptor = pipe.readEnd;
    pipe.readEnd = -1;
    {
        Handle copy;
        {
            Handle owner = Handle::owning(descriptor, FileSystemObject());
            copy = owner;
            EXPECT_EQ(copy.nativeHandle(), descriptor);
        }
        EXPECT_TRUE(isOpen(descriptor));
        Handle another = copy;
        // Dropping one of two copies lowers the count but leaves copy holding the descriptor.
        another = Handle();
        EXPECT_TRUE(isOpen(descriptor));
    }
    EXPECT_FALSE(isOpen(descriptor));
}

TEST(HandleTest, NonOwningHandleNeverCloses) {
    Pipe pipe;
    { Handle handle(pipe.readEnd, FileSystemObject()); }
    EXPECT_TRUE(isOpen(pipe.readEnd));
}

TEST(HandleTest, OwningInvalidHandleMakesNoCloseCall) {
    // close(-1) would set errno to EBADF.
    errno = 0;
    { Handle handle = Handle::owning(invalidNativeHandle(), FileSystemObject()); }
    EXPECT_EQ(errno, 0);
}

// Points standardOutput at a pipe for one test and puts it back afterwards.
class HandleStandardOutputTest : public testing::Test {
protected:
    void SetUp() override {
        saved = standardOutput;
        standardOutput = Handle(pipe.writeEnd, Console());
    }
    // Runs before the pipe member is destroyed, so standardOutput is not left with a closed
    // descriptor, and the test of its starting state still holds if it runs later.
    void TearDown() override { standardOutput = saved; }

    Pipe pipe;
    Handle saved;
};

TEST_F(HandleStandardOutputTest, WriteLineAddsOneLineFeed) {
    writeLine(String());
    EXPECT_EQ(pipe.drain(), "\n");
    writeLine(String("Syntax: torvane <input file name.png>"));
    EXPECT_EQ(pipe.drain(), "Syntax: torvane <input file name.png>\n");
}

TEST_F(HandleStandardOutputTest, FailureNamesTheConsole) {
    pipe.closeRead();
    // Writing into a pipe without a reader raises SIGPIPE; take EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    try {
        writeLine(String("x"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(messageOf(e), "Writing file (console) : Broken pipe");
    }
    signal(SIGPIPE, SIG_DFL);
}

TEST(HandleTest, StandardOutputStartsEmptyAndPointsAtDescriptorOne) {
    // Until start-up points it at the console: no handle, no file, never closed.
    EXPECT_FALSE(standardOutput.usable());
    EXPECT_EQ(standardOutput.nativeHandle(), invalidNativeHandle());
    EXPECT_FALSE(standardOutput.file().valid());
    // The implementation's dynamic type decides whether the descriptor gets closed, so this is the
    // check for "never closed".
    EXPECT_TRUE(dynamic_cast<const Handle::NonOwningImplementation*>(
                    standardOutput.implementation().get()) != nullptr);
    Handle console = standardOutputHandle();
    EXPECT_EQ(console.nativeHandle(), 1);
    EXPECT_EQ(console.path().toStdString(), "(console)");
    EXPECT_TRUE(console.usable());
    EXPECT_EQ(console.file(), Console());
}

TEST(HandleTest, AssignmentCopiesHandleFileAndSharing) {
    Pipe pipe;
    int descriptor = pipe.writeEnd;
    pipe.writeEnd = -1;
    Handle target;
    {
        Handle owner = Handle::owning(descriptor, Console());
        target = owner;
        // Pointer equality shows one shared object, not an equal second one, which would close the
        // descriptor when owner goes.
        EXPECT_EQ(target.implementation().get(), owner.implementation().get());
    }
    EXPECT_EQ(target.nativeHandle(), descriptor);
    EXPECT_EQ(target.path().toStdString(), "(console)");
    EXPECT_TRUE(isOpen(descriptor));
    // Assigning an empty handle releases the last reference at once, so the close comes here and
    // not at the end of the test.
    target = Handle();
    EXPECT_FALSE(isOpen(descriptor));
}

} // namespace
