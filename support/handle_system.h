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
// Closes the handle; false when the system reports a failure (a late write error on a network
// file, say). The handle is gone either way.
bool closeNativeHandle(NativeHandle handle);
// Asks the system to put the file's data on the disk (fsync, FlushFileBuffers).
bool flushNative(NativeHandle handle);
// Whether the handle is a plain file: not a directory, pipe, FIFO, device or socket.
bool isRegularNative(NativeHandle handle);
NativeHandle systemStandardOutput();

// Open a file by its path text; invalidNativeHandle() on failure.
NativeHandle openNativeForReading(const String& path);
NativeHandle openNativeForWriting(const String& path);
// Creates a file that must not exist yet; invalidNativeHandle() on failure (also when it exists).
NativeHandle createNativeExclusive(const String& path);
// Gives a file a new name, replacing any file of that name in one step.
bool renameNative(const String& from, const String& to);
// Removes a file; a file that is not there counts as removed.
bool removeNative(const String& path);
// Whether both names reach one existing file (links, other spellings of the same folder).
bool sameExistingFile(const String& first, const String& second);
// Whether the name is an existing directory (which a rename cannot replace with a file).
bool isDirectoryName(const String& path);
// Puts the directory's entries (new names) on the disk where the system allows it.
void flushDirectory(const String& path);
