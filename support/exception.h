// Exception: the one exception type of the program, carrying a complete message for the user.
// Thrown by value, caught by reference. Copies share the message and the implementation.
#pragma once

#include <exception>

#include "support/encoding.h"
#include "support/reference_counted.h"
#include "support/string.h"
#include "support/types.h"

// System error codes: errno values on Linux, GetLastError values or HRESULTs on Windows.
#ifndef E_FAIL
constexpr DWORD E_FAIL = 0x80004005;
#endif
#ifndef E_OUTOFMEMORY
constexpr DWORD E_OUTOFMEMORY = 0x8007000E;
#endif

template <class T> class ExceptionTemplate {
public:
    class Implementation : public ReferenceCounted {
    public:
        virtual const WideChar* wideMessage() const = 0;
    };
    // Holds the UTF-16 copy of the message; making it validates the message as UTF-8.
    class OwningImplementation : public Implementation {
    public:
        explicit OwningImplementation(const String& message) : wide(message) {}
        const WideChar* wideMessage() const override { return wide.data(); }

    private:
        WideString wide;
    };

    // The system's text for an unspecified failure.
    ExceptionTemplate();
    explicit ExceptionTemplate(const String& message);

    const String& message() const { return text; }
    const Reference<Implementation>& implementation() const { return owner; }

private:
    String text;
    Reference<Implementation> owner;
};

using Exception = ExceptionTemplate<void>;

extern template class ExceptionTemplate<void>;

// The system's text for code (0 counts as E_FAIL). When the system has no text for it:
// "FormatMessage failed: " + the lookup's own error code as 0x and eight hexadecimal digits.
String systemMessage(DWORD code);

// The calling thread's last system error (errno on Linux, GetLastError on Windows).
DWORD lastError();
void setLastError(DWORD code);

Exception outOfMemoryException();
// Reads the last error before anything else: systemMessage(code) alone for an empty context,
// else context + " : " + systemMessage(code).
Exception lastErrorException(const String& context = String());
// The same with a code the caller saved (when more system calls ran after the failure).
Exception systemErrorException(const String& context, DWORD code);

// A standard exception as the program reports it: running out of memory as
// outOfMemoryException(), any other with its own text (stray bytes escaped), the unspecified
// failure when it has none.
Exception standardException(const std::exception& failure);

// The exception being handled, as the program reports it: an Exception as it is, a standard
// exception as standardException gives it, anything else as the unspecified failure. Call only
// inside a catch block.
Exception currentException();

// A failure caught where it cannot be thrown on (a window procedure) waits here, with the flag
// set, until the top level throws it again.
extern Exception pendingException;
extern bool exceptionPending;
