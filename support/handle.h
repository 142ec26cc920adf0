// Handle: an open native handle (a file descriptor on Linux) paired with the file it belongs to,
// so that every failure names the file. Copies share one implementation object; an owning
// handle closes the native handle when its last copy goes, a non-owning one never does.
#pragma once

#include "support/file_system_object.h"
#include "support/reference_counted.h"
#include "support/string.h"

#include <cstdint>

#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

// INVALID_HANDLE_VALUE on Windows, -1 on Linux: no handle.
inline NativeHandle invalidNativeHandle() {
#ifdef _WIN32
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    return -1;
#endif
}

template <class T> class HandleTemplate {
public:
    class Implementation : public ReferenceCounted {};
    // Leaves the native handle open (standard output and other handles the process does not own).
    class NonOwningImplementation : public Implementation {};
    // Closes the native handle when the last copy of the Handle goes; defined below.
    class OwningImplementation;

    // No native handle, no file, non-owning.
    HandleTemplate();
    // A non-owning handle.
    HandleTemplate(NativeHandle handle, const FileSystemObject& file);
    // A handle that closes the native one when its last copy is released (unless it is
    // invalidNativeHandle()).
    static HandleTemplate owning(NativeHandle handle, const FileSystemObject& file);

    // Writes all the bytes, with as many system writes as the system needs; 0 bytes makes no
    // call. A failure throws "Writing file " + path + " : " + system text.
    void write(const void* buffer, int bytes) const;
    void write(const String& text) const { write(text.data(), text.length()); }
    // One system read of up to bytes; returns the count, 0 at the end of the data (also for a
    // pipe whose writer has gone). 0 bytes makes no call. Failures throw
    // "Reading file " + path + " : " + system text.
    int read(void* buffer, int bytes) const;
    // Reads exactly bytes (as many system reads as the data comes in); fewer throws
    // "End of file reading file " + path.
    void readExactly(void* buffer, int bytes) const;
    // The file's size in bytes. Throws "Obtaining length of file " + path + " : " + system text.
    std::int64_t length() const;
    // Whether the handle is a plain file (no directory, pipe, FIFO, device or socket).
    bool isRegularFile() const;

    NativeHandle nativeHandle() const { return native; }
    const FileSystemObject& file() const { return fileObject; }
    // The file's path text, "(unknown path)" without a file.
    String path() const { return fileObject.path(); }
    // True when the native handle can be used: neither invalidNativeHandle() nor (on Windows) 0.
    bool usable() const;
    const Reference<Implementation>& implementation() const { return shared; }

private:
    NativeHandle native;
    FileSystemObject fileObject;
    Reference<Implementation> shared;
};

template <class T> class HandleTemplate<T>::OwningImplementation : public Implementation {
public:
    explicit OwningImplementation(const HandleTemplate& handle) : handle(handle) {}
    ~OwningImplementation() override;

private:
    // A non-owning copy, so that this object does not hold itself.
    HandleTemplate handle;
};

using Handle = HandleTemplate<void>;

extern template class HandleTemplate<void>;

// The process's standard output: no handle until start-up points it at the console with
// standardOutputHandle(). Never closed.
extern Handle standardOutput;

// A non-owning handle of the system's standard output (descriptor 1 on Linux) whose file is a
// new Console.
Handle standardOutputHandle();

// The text and one line feed, in a single write to standardOutput.
void writeLine(const String& text);

#include "support/console.h"
