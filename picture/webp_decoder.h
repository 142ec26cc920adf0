// WebP pictures through libwebp: lossy, lossless, with alpha, and of an animation its first
// frame (as for GIF).
#pragma once

#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstddef>

// The picture in data; path only names it in messages. Throws "Error reading: " + path + ": " +
// libwebp's status ("bitstream error", "not enough data", ...), or the size messages of
// checkDecodedSize.
Bitmap<Vector3<Byte>> decodeWebP(const Byte* data, std::size_t size, const String& path);
