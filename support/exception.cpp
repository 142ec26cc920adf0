/*
 * Builds Exceptions from message texts, system error codes and caught C++ exceptions, and holds
 * the pending one. Every route ends in the message constructor, which also makes the UTF-16 copy.
 */
#include "support/exception.h"

#include <exception>
#include <new>
#include <string>

template <class T>
ExceptionTemplate<T>::ExceptionTemplate() : ExceptionTemplate(systemMessage(E_FAIL)) {}

// Building the UTF-16 copy validates the message, so malformed UTF-8 makes this constructor throw
// the decoding error instead.
template <class T>
ExceptionTemplate<T>::ExceptionTemplate(const String& message)
    : text(message), owner(new OwningImplementation(message)) {}

// Matches the extern declaration in the header; without it, users of these constructors would not
// link.
template class ExceptionTemplate<void>;

Exception outOfMemoryException() {
    return Exception(systemMessage(E_OUTOFMEMORY));
}

Exception standardException(const std::exception& failure) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return outOfMemoryException();
    const char* what = failure.what();
    if (what == nullptr || *what == 0)
        return Exception();
    // Escaping comes first because the constructor refuses invalid UTF-8.
    return Exception(messageText(String(std::string(what))));
}

Exception currentException() {
    try {
        // Rethrows the exception being handled to sort it by type; with none, this ends the
        // program.
        throw;
    } catch (const Exception& exception) {
        return exception;
    } catch (const std::bad_alloc&) {
        return outOfMemoryException();
    } catch (const std::exception& failure) {
        return standardException(failure);
    } catch (...) {
        // Something stranger than an exception has no text at all.
        return Exception();
    }
}

Exception lastErrorException(const String& context) {
    // First, before building anything can disturb it.
    DWORD code = lastError();
    return systemErrorException(context, code);
}

Exception systemErrorException(const String& context, DWORD code) {
    String message = systemMessage(code);
    if (context.empty())
        return Exception(message);
    return Exception(context + " : " + message);
}

// Made during static initialisation, so the unspecified-failure text is fetched at start-up.
Exception pendingException;
bool exceptionPending = false;
