/*
 * Shared steps for picture decoders: a size check, the conversion to RGB and the error text. The
 * size has to be checked before pictureFromRGBA, which allocates width by height without testing
 * either.
 */
#include "picture/decoded_picture.h"

#include "support/exception.h"
#include "support/png_file_format.h"

#include <cstdint>
#include <string>

void checkDecodedSize(const String& path, long long width, long long height) {
    if (width <= 0 || height <= 0)
        throw Exception(readingError(path, "no pixels"));
    // The PNG reader's limits and words.
    if (width > largestPictureSide || height > largestPictureSide ||
        !pictureSizeFits(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        throw Exception(path + " is too large (" + String(std::to_string(width)) + " by " +
                        String(std::to_string(height)) + " pixels): pictures may be at most " +
                        Decimal(largestPictureSide) +
                        " pixels wide and high, and about 11500 by 11500 in all");
}

Bitmap<Vector3<Byte>> pictureFromRGBA(const Byte* rgba, int width, int height) {
    Bitmap<Vector3<Byte>> picture(width, height);
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so the offset is not computed in int. Rows follow each other
        // without padding.
        const Byte* source = rgba + std::size_t(y) * std::size_t(width) * 4;
        Vector3<Byte>* row = picture.row(y);
        for (int x = 0; x < width; ++x, source += 4) {
            int alpha = source[3];
            // Adding 127 rounds to the nearest value: 100 at alpha 129 gives 13027 / 255 = 51,
            // where plain division would give 50.
            row[x] = Vector3<Byte>(static_cast<Byte>((source[0] * alpha + 127) / 255),
                                   static_cast<Byte>((source[1] * alpha + 127) / 255),
                                   static_cast<Byte>((source[2] * alpha + 127) / 255));
        }
    }
    return picture;
}

String readingError(const String& path, const char* reason) {
    return "Error reading: " + path + ": " + String(std::string(reason));
}
