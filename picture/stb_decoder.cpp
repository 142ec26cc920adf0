#include "picture/stb_decoder.h"

#include "picture/decoded_picture.h"
#include "support/exception.h"

#include "stb_image.h"

#include <climits>

namespace {

struct DecodedPixels {
    stbi_uc* pixels = nullptr;
    ~DecodedPixels() { stbi_image_free(pixels); }
};

const char* reason() {
    const char* text = stbi_failure_reason();
    return text != nullptr ? text : "unknown error";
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
    if (header && width > 0 && height > 0)
        checkDecodedSize(path, width, height);
    decoded.pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (decoded.pixels == nullptr)
        throw Exception(readingError(path, reason()));
    checkDecodedSize(path, width, height);
    return pictureFromRGBA(decoded.pixels, width, height);
}
