// libjpeg reports errors through a callback that must not return. As with libpng, the jump
// lands in small functions that hold nothing with a destructor, and the C++ side throws once
// the structures are destroyed.
#include "picture/jpeg_decoder.h"

#include "picture/decoded_picture.h"
#include "support/exception.h"

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace {

struct ErrorManager {
    jpeg_error_mgr manager; // first, so that a j_common_ptr's err is this object
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void stopWithMessage(j_common_ptr info) {
    ErrorManager* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void exitHandler(j_common_ptr info) {
    stopWithMessage(info);
}

// Warnings about stray bytes between markers are common in real files and harmless; a file
// that ends early is not, since the rest of the picture would be invented.
void messageHandler(j_common_ptr info, int level) {
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF)
        stopWithMessage(info);
}

struct Decompressor {
    jpeg_decompress_struct info = {};
    ErrorManager errors;
    bool created = false;
    ~Decompressor() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// --- The only places the jump lands; each returns false when libjpeg stopped. ----------------

bool readHeader(Decompressor& d, const Byte* data, std::size_t size) {
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool start(Decompressor& d) {
    if (setjmp(d.errors.jump))
        return false;
    bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d.info);
    return true;
}

bool readRows(Decompressor& d, Byte* pixels, std::size_t rowBytes) {
    if (setjmp(d.errors.jump))
        return false;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + std::size_t(d.info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// CMYK as printers store it; Adobe's files keep the values inverted.
Vector3<Byte> fromCMYK(const Byte* p, bool inverted) {
    auto ink = [&](int v) { return inverted ? v : 255 - v; };
    int k = ink(p[3]);
    return Vector3<Byte>(static_cast<Byte>((ink(p[0]) * k + 127) / 255),
                         static_cast<Byte>((ink(p[1]) * k + 127) / 255),
                         static_cast<Byte>((ink(p[2]) * k + 127) / 255));
}

} // namespace

Bitmap<Vector3<Byte>> decodeJPEG(const Byte* data, std::size_t size, const String& path) {
    Decompressor d;
    d.info.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = exitHandler;
    d.errors.manager.emit_message = messageHandler;
    if (!readHeader(d, data, size))
        throw Exception(readingError(path, d.errors.message));
    checkDecodedSize(path, d.info.image_width, d.info.image_height);
    if (!start(d))
        throw Exception(readingError(path, d.errors.message));

    int width = static_cast<int>(d.info.output_width);
    int height = static_cast<int>(d.info.output_height);
    int channels = d.info.output_components;
    if ((channels != 3 && channels != 4) || width != static_cast<int>(d.info.image_width))
        throw Exception(readingError(path, "unsupported pixel layout"));
    std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    std::vector<Byte> pixels(rowBytes * std::size_t(height));
    if (!readRows(d, pixels.data(), rowBytes))
        throw Exception(readingError(path, d.errors.message));

    Bitmap<Vector3<Byte>> picture(width, height);
    bool inverted = d.info.saw_Adobe_marker;
    for (int y = 0; y < height; ++y) {
        const Byte* source = pixels.data() + std::size_t(y) * rowBytes;
        Vector3<Byte>* row = picture.row(y);
        for (int x = 0; x < width; ++x, source += channels)
            row[x] = channels == 4 ? fromCMYK(source, inverted)
                                   : Vector3<Byte>(source[0], source[1], source[2]);
    }
    return picture;
}
