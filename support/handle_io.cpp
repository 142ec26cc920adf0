// Handle reads, writes and lengths over the system calls, with the program's messages.
#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle_system.h"

template <class T> void HandleTemplate<T>::write(const void* buffer, int bytes) const {
    // A short write is not yet a failure: the system takes what fits (a disk nearly full, a
    // signal) and the next write of the rest names the reason ("No space left on device").
    const Byte* source = static_cast<const Byte*>(buffer);
    while (bytes > 0) {
        int written;
        bool succeeded = writeNative(native, source, bytes, written);
        DWORD code = lastError();
        if (!succeeded || written <= 0 || written > bytes)
            throw systemErrorException("Writing file " + messageText(path()), code);
        source += written;
        bytes -= written;
    }
}

template <class T> bool HandleTemplate<T>::isRegularFile() const {
    return isRegularNative(native);
}

template <class T> int HandleTemplate<T>::read(void* buffer, int bytes) const {
    if (bytes == 0)
        return 0;
    int count;
    if (!readNative(native, buffer, bytes, count)) {
        DWORD code = lastError();
        throw systemErrorException("Reading file " + messageText(path()), code);
    }
    return count;
}

template <class T> std::int64_t HandleTemplate<T>::length() const {
    std::int64_t size;
    if (!nativeLength(native, size)) {
        DWORD code = lastError();
        throw systemErrorException("Obtaining length of file " + messageText(path()), code);
    }
    return size;
}

template void HandleTemplate<void>::write(const void*, int) const;
template bool HandleTemplate<void>::isRegularFile() const;
template int HandleTemplate<void>::read(void*, int) const;
template std::int64_t HandleTemplate<void>::length() const;
