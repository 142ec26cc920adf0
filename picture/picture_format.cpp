#include "picture/picture_format.h"

#include <cstring>

namespace {

bool startsWith(const Byte* head, std::size_t size, const char* signature, std::size_t length,
                std::size_t offset = 0) {
    return size >= offset + length && std::memcmp(head + offset, signature, length) == 0;
}

} // namespace

PictureFormat pictureFormatOf(const Byte* head, std::size_t size) {
    if (startsWith(head, size, "\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::png;
    // Start of image, then the first marker's FF.
    if (startsWith(head, size, "\xff\xd8\xff", 3))
        return PictureFormat::jpeg;
    if (startsWith(head, size, "GIF87a", 6) || startsWith(head, size, "GIF89a", 6))
        return PictureFormat::gif;
    if (startsWith(head, size, "RIFF", 4) && startsWith(head, size, "WEBP", 4, 8))
        return PictureFormat::webp;
    // "BM" alone is a weak signature: also ask for the reserved words, which are zero in every
    // BMP writer's output, so that a text file starting with "BM" is not taken for one.
    if (startsWith(head, size, "BM", 2) && size >= 10 && head[6] == 0 && head[7] == 0 &&
        head[8] == 0 && head[9] == 0)
        return PictureFormat::bmp;
    return PictureFormat::unknown;
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::png:
        return "PNG";
    case PictureFormat::jpeg:
        return "JPEG";
    case PictureFormat::bmp:
        return "BMP";
    case PictureFormat::gif:
        return "GIF";
    case PictureFormat::webp:
        return "WebP";
    case PictureFormat::unknown:
        break;
    }
    return "unknown";
}
