// The system side of the current directories (directory_posix.cpp on Linux).
#pragma once

#include "support/file_system_object.h"
#include "support/string.h"

// The process's working directory as the system gives it. Throws
// "Obtaining current directory : " + system text.
String systemCurrentDirectory();

// The current directory of drive 0 (A) to 25 (Z). On Windows this selects the drive (the
// process's working directory moves there) and reads it back; throws
// "Setting current directory : " + system text when the drive cannot be selected.
FileSystemObject systemDriveCurrentDirectory(int drive);
