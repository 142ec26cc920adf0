// Reading a picture file of any format the program knows (PNG, JPEG, BMP, GIF's first frame,
// WebP), chosen by the file's first bytes. PNG goes through the support library's reader, as it
// always has; the other formats are read whole and decoded from memory.
#pragma once

#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstddef>

// The picture in the file, at its own size. Throws the file's messages, "End of file reading
// file " + path for a file too short for any signature (under 8 bytes), path + " is not a
// picture file (PNG, JPEG, BMP, GIF or WebP)" for anything else, and the decoders' messages
// ("Error reading: " + path + ": " + the format's reason) for a broken one.
Bitmap<Vector3<Byte>> readPicture(const FileSystemObject& file);

// A JPEG, BMP, GIF or WebP picture held in memory; path only names it in messages (as
// messageText writes file names). The
// same messages as readPicture (PNG included among the formats it refuses: PNG is read from
// its file).
Bitmap<Vector3<Byte>> decodePicture(const Byte* data, std::size_t size, const String& path);
