// JPEG pictures through libjpeg-turbo: baseline, progressive and arithmetic-coded, greyscale,
// YCbCr and CMYK (Adobe's inverted form too), all to RGB.
#pragma once

#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstddef>

// The picture in data; path only names it in messages. A file that ends before its last
// scanline is refused (libjpeg would fill the rest with grey and only warn). Throws
// "Error reading: " + path + ": " + libjpeg's text, or the size messages of checkDecodedSize.
Bitmap<Vector3<Byte>> decodeJPEG(const Byte* data, std::size_t size, const String& path);
