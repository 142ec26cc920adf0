// Handle reads, writes and lengths over the system calls, with the program's messages.
#include "support/exception.h"
#include "support/handle_system.h"

template <class T> void HandleTemplate<T>::write(const void* buffer, int bytes) const {
    if (bytes == 0)
        return;
    int written;
    bool succeeded = writeNative(native, buffer, bytes, written);
    DWORD code = lastError();
    if (!succeeded || written != bytes)
        throw systemErrorException("Writing file " + path(), code);
}

template <class T> int HandleTemplate<T>::read(void* buffer, int bytes) const {
    if (bytes == 0)
        return 0;
    int count;
    if (!readNative(native, buffer, bytes, count)) {
        DWORD code = lastError();
        throw systemErrorException("Reading file " + path(), code);
    }
    return count;
}

template <class T> std::int64_t HandleTemplate<T>::length() const {
    std::int64_t size;
    if (!nativeLength(native, size)) {
        DWORD code = lastError();
        throw systemErrorException("Obtaining length of file " + path(), code);
    }
    return size;
}

template void HandleTemplate<void>::write(const void*, int) const;
template int HandleTemplate<void>::read(void*, int) const;
template std::int64_t HandleTemplate<void>::length() const;
