// The picture formats the program reads, told apart by their first bytes, never by the file
// name: a JPEG saved as "photo.png" is still a JPEG.
#pragma once

#include "support/types.h"

#include <cstddef>

enum class PictureFormat { unknown, png, jpeg, bmp, gif, webp };

// The bytes pictureFormatOf needs to tell every format apart ("RIFF" + size + "WEBP").
constexpr std::size_t pictureSignatureBytes = 12;

// The format whose signature the file's first size bytes start with; unknown when none does or
// the bytes end too early.
PictureFormat pictureFormatOf(const Byte* head, std::size_t size);

// "PNG", "JPEG", "BMP", "GIF", "WebP"; "unknown".
const char* pictureFormatName(PictureFormat format);
