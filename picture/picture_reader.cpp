/*
 * Picks a decoder from a file's leading bytes and returns the picture as RGB. readPicture first
 * looks at the signature alone, so PNG files go to their own reader and foreign ones are refused
 * before the contents are loaded. The other formats are read whole and handed to decodePicture,
 * which tests the signature again because it can also be called directly.
 */
#include "picture/picture_reader.h"

#include "picture/jpeg_decoder.h"
#include "picture/picture_format.h"
#include "picture/stb_decoder.h"
#include "picture/webp_decoder.h"
#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle.h"
#include "support/png_file_format.h"

namespace {

[[noreturn]] void notAPicture(const String& path) {
    throw Exception(path + " is not a picture file (PNG, JPEG, BMP, GIF or WebP)");
}

PictureFormat formatOfFile(const FileSystemObject& file, int& have) {
    Handle handle = file.openRead();
    // A FIFO or a device could keep the reader waiting for ever.
    if (!handle.isRegularFile())
        throw Exception(messageText(file.path()) + " is not a regular file");
    Byte head[pictureSignatureBytes] = {};
    have = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // the file ends. have tells the caller how many bytes there were.
    while (have < static_cast<int>(sizeof head)) {
        int count = handle.read(head + have, static_cast<int>(sizeof head) - have);
        if (count == 0)
            break;
        have += count;
    }
    return pictureFormatOf(head, static_cast<std::size_t>(have));
}

} // namespace

Bitmap<Vector3<Byte>> decodePicture(const Byte* data, std::size_t size, const String& path) {
    switch (pictureFormatOf(data, size)) {
    case PictureFormat::jpeg:
        return decodeJPEG(data, size, path);
    case PictureFormat::bmp:
    case PictureFormat::gif:
        return decodeWithStbImage(data, size, path);
    case PictureFormat::webp:
        return decodeWebP(data, size, path);
    // PNG is refused here along with unknown data, since its reader takes a file and not memory.
    case PictureFormat::png:
    case PictureFormat::unknown:
        break;
    }
    notAPicture(path);
}

Bitmap<Vector3<Byte>> readPicture(const FileSystemObject& file) {
    int have = 0;
    PictureFormat format = formatOfFile(file, have);
    if (format == PictureFormat::png)
        return PNGFileFormat<Vector3<Byte>>().load(file);
    String name = messageText(file.path());
    // Too short for any signature: cut off rather than foreign, as the PNG reader has it.
    if (format == PictureFormat::unknown && have < 8)
        throw Exception("End of file reading file " + name);
    if (format == PictureFormat::unknown)
        notAPicture(name);
    String contents = file.contents();
    return decodePicture(contents.data(), static_cast<std::size_t>(contents.length()), name);
}
