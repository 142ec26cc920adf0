// The JPEG, BMP, GIF and WebP decoders on any bytes: every input decodes or throws an
// Exception, never reads or writes out of bounds, never leaks, and a decoded picture has a size
// within the loaders' limits.
#include "picture/picture_reader.h"
#include "support/exception.h"
#include "support/png_file_format.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Bitmap<Vector3<Byte>> picture = decodePicture(data, size, String("fuzz input"));
        if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > largestPictureSide ||
            picture.height() > largestPictureSide)
            __builtin_trap();
        // Read every pixel: a bitmap smaller than its size claims shows under the sanitizer.
        unsigned sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const Vector3<Byte>* row = picture.row(y);
            for (int x = 0; x < picture.width(); ++x)
                sum += row[x].x + row[x].y + row[x].z;
        }
        volatile unsigned keep = sum;
        (void)keep;
    } catch (const Exception&) {
    }
    return 0;
}
