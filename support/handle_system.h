// The system side of handles and files (handle_posix.cpp and file_posix.cpp on Linux). Each call
// is one system call; failures return false and leave the system's error code as lastError().
#pragma once

#include "support/handle.h"

#include <cstdint>

// One write of bytes (> 0); written receives the count the system reports.
bool writeNative(NativeHandle handle, const void* buffer, int bytes, int& written);
// One read of up to bytes (> 0); count receives the bytes read, 0 at the end of the data.
// The end of the data is success with 0, also where the system reports it as an error (a
// broken pipe on Windows).
bool readNative(NativeHandle handle, void* buffer, int bytes, int& count);
bool nativeLength(NativeHandle handle, std::int64_t& length);
void closeNativeHandle(NativeHandle handle);
NativeHandle systemStandardOutput();

// Open a file by its path text; invalidNativeHandle() on failure.
NativeHandle openNativeForReading(const String& path);
NativeHandle openNativeForWriting(const String& path);
