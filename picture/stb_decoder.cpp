#include "picture/stb_decoder.h"

#include "picture/decoded_picture.h"
#include "support/exception.h"

#include "stb_image.h"

#include <climits>
#include <cstdint>
#include <string>

namespace {

struct DecodedPixels {
    stbi_uc* pixels = nullptr;
    ~DecodedPixels() { stbi_image_free(pixels); }
};

const char* reason() {
    const char* text = stbi_failure_reason();
    return text != nullptr ? text : "unknown error";
}

std::uint32_t littleEndian(const Byte* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Whether a BMP of plain rows (the only kind stb_image reads) holds fewer bytes of rows than
// its header claims. stb_image reads past the end as zeros, so a 100-byte file claiming
// 6000 x 15000 pixels would take seconds and hundreds of megabytes to give a black picture.
bool bmpTooShort(const Byte* data, std::size_t size, int width, int height) {
    if (size < 30 || data[0] != 'B' || data[1] != 'M')
        return false;
    std::uint64_t offset = littleEndian(data + 10, 4);
    std::uint32_t headerSize = littleEndian(data + 14, 4);
    std::uint64_t bitsPerPixel =
        headerSize == 12 ? littleEndian(data + 24, 2) : littleEndian(data + 28, 2);
    std::uint32_t compression = headerSize == 12 || size < 34 ? 0 : littleEndian(data + 30, 4);
    // stb_image refuses run-length coding (1, 2) and takes every other value as plain rows,
    // whose size the header fixes.
    if (compression == 1 || compression == 2)
        return false;
    std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
    std::uint64_t available = size > offset ? size - offset : 0;
    return available < rowBytes * std::uint64_t(height);
}

} // namespace

Bitmap<Vector3<Byte>> decodeWithStbImage(const Byte* data, std::size_t size, const String& path) {
    if (size > std::size_t(INT_MAX))
        throw Exception(readingError(path, "file too large"));
    int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    // The header first, so that a huge picture is refused before its pixels are allocated.
    // stb_image's header reader gives no reason of its own: the full decoder, which then fails
    // early, says what is wrong.
    DecodedPixels decoded;
    bool header = stbi_info_from_memory(data, length, &width, &height, &channels) != 0;
    // A BMP stored top down gives its height negative here (the decoder takes its magnitude).
    if (header && height < 0)
        height = height == INT_MIN ? INT_MAX : -height;
    if (header && width > 0 && height > 0) {
        checkDecodedSize(path, width, height);
        if (bmpTooShort(data, size, width, height))
            throw Exception(
                readingError(path, ("the file is too short for a " + std::to_string(width) +
                                    " by " + std::to_string(height) + " picture")
                                       .c_str()));
    }
    decoded.pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (decoded.pixels == nullptr)
        throw Exception(readingError(path, reason()));
    checkDecodedSize(path, width, height);
    return pictureFromRGBA(decoded.pixels, width, height);
}
