/*
 * Checks the texts that system codes map to, how Exceptions are built from them, what copies
 * share, and the pending exception. Expected system texts come from strerror rather than literals
 * where possible, so they follow the C library in use. The last-error cases set the code
 * themselves right before reading it. The pending exception is global, so its test puts the old
 * value back.
 */
#include "support/exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::string text(const String& s) {
    return s.toStdString();
}

// The copy runs up to the terminating 0 and stays valid after the Exception is gone.
std::u16string wide(const Exception& e) {
    return std::u16string(reinterpret_cast<const char16_t*>(e.implementation()->wideMessage()));
}

} // namespace

TEST(ExceptionSystemMessage, ZeroIsTheUnspecifiedFailure) {
    EXPECT_EQ(systemMessage(0), systemMessage(E_FAIL));
    EXPECT_EQ(text(systemMessage(E_FAIL)), "Unspecified error");
    EXPECT_EQ(text(systemMessage(E_OUTOFMEMORY)), std::strerror(ENOMEM));
}

TEST(ExceptionSystemMessage, ErrnoValuesGiveTheSystemText) {
    for (int code : {ENOENT, EACCES, EISDIR, ENOSPC, EPIPE, EBADF}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(text(systemMessage(code)), std::strerror(code));
    }
}

// The digits are the lookup's own error, not the code asked for, which is why three different
// codes give one and the same message.
TEST(ExceptionSystemMessage, CodesWithoutTextGiveTheFallbackForm) {
    for (DWORD code : {DWORD(0x80070002), DWORD(0x7FFFFFF0), DWORD(100000)}) {
        SCOPED_TRACE(code);
        std::string message = text(systemMessage(code));
        const std::string lead = "FormatMessage failed: 0x";
        ASSERT_EQ(message.size(), lead.size() + 8) << message;
        EXPECT_EQ(message.compare(0, lead.size(), lead), 0) << message;
        EXPECT_EQ(message.find_first_not_of("0123456789ABCDEF", lead.size()), std::string::npos)
            << message;
        EXPECT_EQ(message, "FormatMessage failed: 0x00000016");
    }
}

TEST(ExceptionConstruction, DefaultAndOutOfMemoryUseTheSystemTexts) {
    EXPECT_EQ(Exception().message(), systemMessage(E_FAIL));
    EXPECT_EQ(outOfMemoryException().message(), systemMessage(E_OUTOFMEMORY));
    EXPECT_EQ(text(Exception(String("plain")).message()), "plain");
}

// An empty context must leave out the " : " as well, and code 0 must read as the unspecified
// failure.
TEST(ExceptionConstruction, LastErrorJoinsContextAndSystemText) {
    struct Case {
        DWORD code;
        const char* context;
        std::string expected;
    } cases[] = {
        {ENOENT, "Opening file dir/p.png",
         std::string("Opening file dir/p.png : ") + std::strerror(ENOENT)},
        {ENOENT, "", std::strerror(ENOENT)},
        {0, "Writing file (console)", "Writing file (console) : Unspecified error"},
        {ENOSPC, "Writing file out.dat",
         std::string("Writing file out.dat : ") + std::strerror(ENOSPC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The context String is built between this call and the read inside lastErrorException, so
        // building it must leave the last error alone.
        setLastError(c.code);
        EXPECT_EQ(lastError(), c.code);
        EXPECT_EQ(text(lastErrorException(String(c.context)).message()), c.expected);
        // Takes the code as an argument, so it gives the same text whatever the last error has
        // become by now.
        EXPECT_EQ(text(systemErrorException(String(c.context), c.code).message()), c.expected);
    }
    setLastError(EACCES);
    EXPECT_EQ(lastErrorException().message(), systemMessage(EACCES));
    // The context is built before the call, as callers do: "Opening file " + path.
    setLastError(ENOENT);
    String path("/home/ann/a.png");
    EXPECT_EQ(text(lastErrorException("Opening file " + path).message()),
              std::string("Opening file /home/ann/a.png : ") + std::strerror(ENOENT));
}

TEST(ExceptionConstruction, KeepsAUTF16CopyAndRefusesInvalidUTF8) {
    // The expected text has a single unit for the two-byte character and a surrogate pair for the
    // four-byte one.
    Exception e("caf\xC3\xA9 \xF0\x9F\x98\x80" + String());
    EXPECT_EQ(wide(e), u"caf\u00E9 \U0001F600");

    // The exception caught is not the one being built but the decoding error thrown by its
    // constructor: two good characters give column 2, and the bad third byte gives offset 3.
    try {
        Exception bad(String(std::string("ok\x80")));
        FAIL() << "an invalid message was accepted";
    } catch (const Exception& failure) {
        EXPECT_EQ(text(failure.message()), "(unknown path)(0,2): Expected 0x00..0x7F or "
                                           "0xC0..0xF7, found 0x80(offset 0x00000003)");
    }
}

TEST(ExceptionConstruction, CopiesShareMessageAndImplementation) {
    Exception original(String("shared") + String("!"));
    EXPECT_EQ(original.implementation()->referenceCount(), 1);
    {
        Exception copy = original;
        EXPECT_EQ(copy.implementation(), original.implementation());
        // Comparing buffers rather than text proves that the copy shares the message instead of
        // duplicating it.
        EXPECT_EQ(copy.message().buffer(), original.message().buffer());
        EXPECT_EQ(original.implementation()->referenceCount(), 2);
    }
    // Leaving the block destroyed the copy, which must give back its reference.
    EXPECT_EQ(original.implementation()->referenceCount(), 1);
}

TEST(ExceptionPending, StartsAsTheUnspecifiedFailureAndTakesAssignments) {
    EXPECT_FALSE(exceptionPending);
    // Kept so that the last line can restore the global for other tests in the same process.
    Exception saved = pendingException;
    EXPECT_EQ(pendingException.message(), systemMessage(E_FAIL));

    Exception failure(String("window failed"));
    pendingException = failure;
    EXPECT_EQ(pendingException.implementation(), failure.implementation());
    try {
        // Throws a copy, so the global keeps its value.
        throw pendingException;
    } catch (const Exception& e) {
        EXPECT_EQ(text(e.message()), "window failed");
    }
    pendingException = saved;
}
