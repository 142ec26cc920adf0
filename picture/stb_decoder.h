// BMP and GIF pictures through stb_image: BMP of every bit depth stb_image knows (1 to 32 bits,
// run-length and bit-field forms), and of a GIF its first frame.
#pragma once

#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstddef>

// The picture in data (a BMP or a GIF; stb_image tells them apart itself); path only names it
// in messages. Throws "Error reading: " + path + ": " + stb_image's reason ("Corrupt GIF",
// "Bad BMP", ...), or the size messages of checkDecodedSize.
Bitmap<Vector3<Byte>> decodeWithStbImage(const Byte* data, std::size_t size, const String& path);
