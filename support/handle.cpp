// Handle values, standard output and writeLine; the system calls are in handle_posix.cpp.
#include "support/handle.h"
#include "support/handle_system.h"

#include "support/encoding.h"
#include "support/exception.h"

template <class T>
HandleTemplate<T>::HandleTemplate()
    : native(invalidNativeHandle()), shared(new NonOwningImplementation()) {}

template <class T>
HandleTemplate<T>::HandleTemplate(NativeHandle handle, const FileSystemObject& file)
    : native(handle), fileObject(file), shared(new NonOwningImplementation()) {}

template <class T>
HandleTemplate<T> HandleTemplate<T>::owning(NativeHandle handle, const FileSystemObject& file) {
    HandleTemplate result(handle, file);
    // Until here result has the constructor's non-owning implementation; replacing it before the
    // return puts every copy made from result on the one count whose end closes the native handle.
    result.shared = new OwningImplementation(HandleTemplate(handle, file));
    return result;
}

template <class T> void HandleTemplate<T>::readExactly(void* buffer, int bytes) const {
    // A pipe may hand the data over in pieces; only the end of the data is a short file.
    Byte* destination = static_cast<Byte*>(buffer);
    int done = 0;
    while (done < bytes) {
        // Asks only for what is still missing, so the read stays inside the buffer: for 5 bytes
        // arriving as 3 and 2, the calls ask for 5 and then 2.
        int count = read(destination + done, bytes - done);
        // Without this throw a count of 0 would repeat the loop forever, as done would stop
        // growing.
        if (count == 0)
            throw Exception("End of file reading file " + messageText(path()));
        done += count;
    }
}

template <class T> bool HandleTemplate<T>::usable() const {
#ifdef _WIN32
    return native != invalidNativeHandle() && native != nullptr;
#else
    return native >= 0;
#endif
}

template <class T> HandleTemplate<T>::OwningImplementation::~OwningImplementation() {
    if (handle.native != invalidNativeHandle())
        closeNativeHandle(handle.native);
    handle.native = invalidNativeHandle();
}

// Instantiates the members defined here; handle_io.cpp does so for write, read, length and
// isRegularFile.
template class HandleTemplate<void>;

Handle standardOutput;

Handle standardOutputHandle() {
    return Handle(systemStandardOutput(), Console());
}

void writeLine(const String& text) {
    standardOutput.write(text + CodePoint(10));
}
