// PNG load and save over libpng.
//
// Why not libpng's simplified API (png_image_*): it composites alpha in linear light and turns
// 16-bit and gAMA-tagged files through its own gamma handling, so its pixels differ from the
// ones this program has always taken (on the bundled samples: RGBA by up to 58 levels in 57000
// of 64000 pixels, 16-bit RGB by up to 73 in every pixel), and its png_struct is out of reach,
// so neither the size nor the chunk limits below could be set.
//
// libpng is C and reports errors by longjmp. No C++ exception may cross its frames and no
// longjmp may skip a C++ destructor, so:
// - every call into libpng that can fail runs inside one small function that only sets the
//   jump buffer, calls libpng and returns false when libpng gave up;
// - the callbacks catch the handle's exceptions, park them in the session and only then call
//   png_error, from a frame that holds nothing with a destructor;
// - the structures belong to a C++ object that destroys them on every way out, and the
//   failure is thrown once, back in C++.
#include "support/png_file_format.h"

#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <optional>
#include <vector>

bool pictureSizeFits(std::uint32_t width, std::uint32_t height) {
    std::uint64_t bytes = (std::uint64_t(width) + 16) * (std::uint64_t(height) + 16) * 16;
    return bytes <= std::uint64_t(INT_MAX);
}

namespace {

// The most deflate can shrink data: one bit-pair per 258-byte match, about 1032 to 1.
constexpr std::int64_t largestCompressionRatio = 1032;
// What libpng may allocate for one ancillary chunk: far above what real files carry, far below
// what a lying length field asks for.
constexpr png_alloc_size_t largestChunk = 8000000;

[[noreturn]] void tooLarge(const Handle& handle, std::uint32_t width, std::uint32_t height) {
    throw Exception(messageText(handle.path()) + " is too large (" +
                    Decimal(static_cast<int>(width)) + " by " + Decimal(static_cast<int>(height)) +
                    " pixels): pictures may be at most " + Decimal(largestPictureSide) +
                    " pixels wide and high, and about 11500 by 11500 in all");
}

std::uint32_t bigEndian(const Byte* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// What the callbacks share with the C++ side for one load or save.
struct Session {
    explicit Session(const Handle& handle) : handle(handle) {}

    enum Failure { none, libpngError, endOfFile, exception };

    const Handle& handle;
    // Bytes read ahead by the C++ side (the header) that libpng still has to be given.
    const Byte* aheadData = nullptr;
    png_size_t aheadLength = 0;
    Failure failure = none;
    char message[200] = {};
    std::optional<Exception> pending;

    // The failure that stopped libpng, as the program reports it. prefix is "Error reading: "
    // or "Error writing: ".
    [[noreturn]] void raise(const char* prefix) const {
        if (failure == exception)
            throw *pending;
        if (failure == endOfFile)
            throw Exception("End of file reading file " + messageText(handle.path()));
        throw Exception(prefix + messageText(handle.path()) + ": " + String(std::string(message)));
    }

    // Takes the exception that is being handled; call only inside a catch block.
    void park() {
        failure = exception;
        pending = currentException();
    }
};

Session& sessionOf(png_structp png, bool io) {
    return *static_cast<Session*>(io ? png_get_io_ptr(png) : png_get_error_ptr(png));
}

// --- Callbacks, called by libpng ----------------------------------------------------------------

void errorHandler(png_structp png, png_const_charp message) {
    Session& session = sessionOf(png, false);
    // A failure parked by a callback is the real cause; libpng's text then only echoes it.
    if (session.failure == Session::none) {
        session.failure = Session::libpngError;
        // Messages become exception texts, which must be UTF-8: keep them to printable ASCII.
        std::size_t i = 0;
        for (; message != nullptr && message[i] != 0 && i + 1 < sizeof session.message; ++i) {
            char c = message[i];
            session.message[i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
        session.message[i] = 0;
    }
    png_longjmp(png, 1);
}

// Real files make libpng warn (colour profiles it disagrees with); they still load.
void warningHandler(png_structp, png_const_charp) {}

void readHandler(png_structp png, png_bytep data, png_size_t length) {
    Session& session = sessionOf(png, true);
    bool failed = false;
    png_size_t done = std::min(length, session.aheadLength);
    std::copy(session.aheadData, session.aheadData + done, data);
    session.aheadData += done;
    session.aheadLength -= done;
    while (done < length) {
        int piece = static_cast<int>(std::min<png_size_t>(length - done, 1 << 30));
        int count = 0;
        try {
            count = session.handle.read(data + done, piece);
        } catch (...) {
            session.park();
            failed = true;
            break;
        }
        if (count == 0) {
            session.failure = Session::endOfFile;
            failed = true;
            break;
        }
        done += static_cast<png_size_t>(count);
    }
    if (failed)
        png_error(png, "Read Error");
}

void writeHandler(png_structp png, png_bytep data, png_size_t length) {
    Session& session = sessionOf(png, true);
    bool failed = false;
    png_size_t done = 0;
    while (done < length) {
        int piece = static_cast<int>(std::min<png_size_t>(length - done, 1 << 30));
        try {
            session.handle.write(data + done, piece);
        } catch (...) {
            session.park();
            failed = true;
            break;
        }
        done += static_cast<png_size_t>(piece);
    }
    if (failed)
        png_error(png, "Write Error");
}

void flushHandler(png_structp) {}

// --- The only places that set libpng's jump buffer ----------------------------------------------
// Each returns false when libpng stopped with an error; nothing here has a destructor.

bool readHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// Asks for 8-bit RGB or RGBA rows and reports their layout.
bool prepareRows(png_structp png, png_infop info, int& channels, int& bitDepth,
                 png_size_t& rowBytes) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    channels = png_get_channels(png, info);
    bitDepth = png_get_bit_depth(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

bool writeRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
               png_bytepp rows, int transforms) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, transforms, nullptr);
    return true;
}

// --- Owners of the libpng structures ------------------------------------------------------------

struct ReadStructures {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructures() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

struct WriteStructures {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructures() {
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

// --- Pixels -------------------------------------------------------------------------------------

// Alpha composited over black: a pixel fully transparent is black, an opaque one unchanged.
Byte overBlack(Byte value, Byte alpha) {
    return static_cast<Byte>((value * alpha + 127) / 255);
}

void convertRow(const Byte* source, int channels, int width, Vector3<Byte>* destination) {
    for (int x = 0; x < width; ++x, source += channels) {
        if (channels == 4)
            destination[x] =
                Vector3<Byte>(overBlack(source[0], source[3]), overBlack(source[1], source[3]),
                              overBlack(source[2], source[3]));
        else
            destination[x] = Vector3<Byte>(source[0], source[1], source[2]);
    }
}

void convertRow(const Byte* source, int channels, int width, DWORD* destination) {
    for (int x = 0; x < width; ++x, source += channels) {
        DWORD r = source[0], g = source[1], b = source[2];
        if (channels == 4) {
            r = overBlack(source[0], source[3]);
            g = overBlack(source[1], source[3]);
            b = overBlack(source[2], source[3]);
        }
        destination[x] = (r << 16) | (g << 8) | b;
    }
}

// How libpng finds R, G, B in a bitmap row.
constexpr int saveTransforms(const Vector3<Byte>*) {
    return PNG_TRANSFORM_IDENTITY;
}
// A DWORD 0x00RRGGBB lies in memory as blue, green, red, filler (little-endian, as on every
// system this program is built for).
constexpr int saveTransforms(const DWORD*) {
    static_assert(std::endian::native == std::endian::little, "DWORD pixels are B, G, R, 0");
    return PNG_TRANSFORM_BGR | PNG_TRANSFORM_STRIP_FILLER_AFTER;
}

} // namespace

template <class T> Bitmap<T> PNGFileFormat<T>::Implementation::load(const FileSystemObject& file) {
    Handle handle = file.openRead();
    // A FIFO or device could feed the reader for ever, and their lengths say nothing.
    if (!handle.isRegularFile())
        throw Exception(messageText(file.path()) + " is not a regular file");
    // The signature and the header chunk's length, type, width, height, bit depth and colour
    // type: the size is checked here, before libpng allocates anything for it.
    Byte header[26] = {};
    if (handle.length() < 8)
        handle.readExactly(header, 8);
    int headerBytes = static_cast<int>(std::min<std::int64_t>(handle.length(), 26));
    handle.readExactly(header, headerBytes);
    if (png_sig_cmp(header, 0, 8) != 0)
        throw Exception(messageText(file.path()) + " is not a .png file");
    if (headerBytes == 26 && std::equal(header + 12, header + 16, "IHDR")) {
        std::uint32_t width = bigEndian(header + 16);
        std::uint32_t height = bigEndian(header + 20);
        if (width <= PNG_UINT_31_MAX && height <= PNG_UINT_31_MAX) {
            if (width > largestPictureSide || height > largestPictureSide)
                tooLarge(handle, width, height);
            // The rows as stored, one filter byte each, cannot shrink more than deflate can
            // shrink anything: a file shorter than that holds a fraction of the picture at
            // best, so it is refused before the picture's memory is taken.
            static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
            int bitDepth = header[24];
            int colourType = header[25];
            int samples = colourType <= 6 ? channels[colourType] : 0;
            std::int64_t rowBytes = (std::int64_t(width) * samples * bitDepth + 7) / 8;
            std::int64_t storedBytes = (rowBytes + 1) * std::int64_t(height);
            if (handle.length() - 33 < storedBytes / largestCompressionRatio)
                throw Exception("Error reading: " + messageText(file.path()) +
                                ": the file is too short for a " +
                                Decimal(static_cast<int>(width)) + " by " +
                                Decimal(static_cast<int>(height)) + " picture");
        }
    }

    Session session(handle);
    session.aheadData = header + 8;
    session.aheadLength = static_cast<png_size_t>(headerBytes - 8);
    ReadStructures structures;
    structures.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, errorHandler, warningHandler);
    if (structures.png == nullptr)
        throw Exception(String("Error creating PNG read structure"));
    png_structp png = structures.png;
    structures.info = png_create_info_struct(png);
    if (structures.info == nullptr)
        throw Exception(String("Error creating PNG info structure"));
    png_infop info = structures.info;
    png_set_read_fn(png, &session, readHandler);
    png_set_sig_bytes(png, 8);
    // The same limit as the check above, should a file get past it, and a bound on what any
    // one chunk may make libpng allocate.
    png_set_user_limits(png, largestPictureSide, largestPictureSide);
    png_set_chunk_malloc_max(png, largestChunk);
    // libpng only warns about a chunk above that limit and then takes its memory all the same
    // (2 GB for a lying text chunk). No chunk but the palette, its transparency and the data
    // changes the pixels this loader makes (it asks for no gamma, background or shift), so
    // the others are skipped unread, whatever their length says.
    static const png_byte ignored[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                      "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored, 17);

    if (!readHeader(png, info))
        session.raise("Error reading: ");
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!pictureSizeFits(width, height))
        tooLarge(handle, width, height);
    int channels = 0;
    int bitDepth = 0;
    png_size_t rowBytes = 0;
    if (!prepareRows(png, info, channels, bitDepth, rowBytes))
        session.raise("Error reading: ");
    // The transforms above leave 8-bit RGB or RGBA; anything else would be read past its end.
    if (bitDepth != 8 || (channels != 3 && channels != 4) ||
        rowBytes != png_size_t(width) * png_size_t(channels))
        throw Exception("Error reading: " + messageText(file.path()) +
                        ": unsupported pixel layout");

    std::vector<Byte> pixels(rowBytes * height);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.data() + png_size_t(y) * rowBytes;
    if (!readRows(png, info, rows.data()))
        session.raise("Error reading: ");

    Bitmap<T> bitmap(static_cast<int>(width), static_cast<int>(height));
    for (int y = 0; y < bitmap.height(); ++y)
        convertRow(rows[y], channels, bitmap.width(), bitmap.row(y));
    return bitmap;
}

template <class T>
void PNGFileFormat<T>::Implementation::save(const Bitmap<T>& bitmap, const FileSystemObject& file) {
    PNGFileFormat<T>::save(bitmap, file.openWrite());
}

template <class T> void PNGFileFormat<T>::save(const Bitmap<T>& bitmap, const Handle& handle) {
    Session session(handle);
    WriteStructures structures;
    structures.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, errorHandler, warningHandler);
    if (structures.png == nullptr)
        throw Exception(String("Error creating PNG write structure"));
    png_structp png = structures.png;
    structures.info = png_create_info_struct(png);
    if (structures.info == nullptr)
        throw Exception(String("Error creating PNG info structure"));
    png_infop info = structures.info;
    png_set_write_fn(png, &session, writeHandler, flushHandler);

    // The bitmap's own stride, so views and padded rows write only their pixels.
    std::vector<png_bytep> rows(static_cast<std::size_t>(std::max(bitmap.height(), 0)));
    for (int y = 0; y < bitmap.height(); ++y)
        rows[y] = reinterpret_cast<png_bytep>(bitmap.row(y));
    if (!writeRows(png, info, static_cast<png_uint_32>(std::max(bitmap.width(), 0)),
                   static_cast<png_uint_32>(std::max(bitmap.height(), 0)), rows.data(),
                   saveTransforms(static_cast<const T*>(nullptr))))
        session.raise("Error writing: ");
}

template class PNGFileFormat<Vector3<Byte>>;
template class PNGFileFormat<DWORD>;
