// Reading every format: the pixels each decoder gives against the PNG the fixtures were made
// from, and the messages of broken and foreign files.
#include "picture/picture_reader.h"

#include "picture/picture_format.h"
#include "support/exception.h"
#include "support/png_file_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using RGB = Vector3<Byte>;
using Bytes = std::vector<Byte>;

// TORVANE_SAMPLES has to be defined by the build as a string; the sample pictures lie in its
// formats folder.
std::string formatsSample(const std::string& name) {
    return std::string(TORVANE_SAMPLES) + "/formats/" + name;
}

// The tests go through readPicture rather than a single decoder, so choosing the format, checking
// the size and wording the messages are exercised along with the decoding.
Bitmap<RGB> readAt(const std::string& path) {
    return readPicture(FileSystemObject(String(path)));
}

// Turns a failure into a string that can be compared. If the action succeeds, the fixed text at
// the end makes the comparison fail readably; anything thrown that is not an Exception passes
// through to the test framework.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "(no exception)";
}

// The pattern every lossless fixture holds: 8 x 8 blocks, red, green, blue over white, black
// and mid-grey.
Bitmap<RGB> pattern() {
    // Loaded by the PNG class directly, not by readPicture, so the expected pixels do not depend
    // on the code under test.
    return PNGFileFormat<RGB>().load(FileSystemObject(String(formatsSample("pattern.png"))));
}

// Largest difference of any channel of any pixel; -1 when the sizes differ. Lossy codecs ring
// at the pattern's hard edges: innerOnly looks at the middle 4 x 4 of each 8 x 8 block alone.
int largestDifference(const Bitmap<RGB>& a, const Bitmap<RGB>& b, bool innerOnly = false) {
    // The sizes come first because the loops read b with a's bounds. -1 lies below every real
    // difference, so a caller that only checks an upper limit would accept it.
    if (a.width() != b.width() || a.height() != b.height())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Keeps the remainders 2 to 5 in both directions: x = 9 (remainder 1) is skipped, x =
            // 10 (remainder 2) is compared.
            if (innerOnly && (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5))
                continue;
            RGB p = a.pixel(x, y), q = b.pixel(x, y);
            // The bytes are widened to int before the subtraction, so 0 against 255 gives -255 and
            // then 255 instead of wrapping round.
            largest =
                std::max({largest, std::abs(p.x - q.x), std::abs(p.y - q.y), std::abs(p.z - q.z)});
        }
    return largest;
}

// The tests paint over the result and go on comparing with the source, so the copy needs pixels of
// its own.
Bitmap<RGB> copyOf(const Bitmap<RGB>& picture) {
    Bitmap<RGB> copy(picture.width(), picture.height());
    copy.copyFrom(picture);
    return copy;
}

// Gives each test an empty folder of its own, made before the test and deleted after it, for the
// files that test writes.
class PictureReader : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("torvane-picture-test-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error code passed in, a folder that cannot be deleted is ignored instead of
        // throwing out of the tear-down.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Returns the full path because the messages under test contain it.
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string path = (folder / name).string();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the caller opens the path for reading. Binary mode keeps the bytes as they are.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    fs::path folder;
};

// Reads through stream buffer iterators, which do not skip white space as formatted input would. A
// file that cannot be opened gives an empty result, not an error.
Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Encoders for fixtures made in the test -----------------------------------------------------

// The weights libjpeg turns RGB into luma with.
Byte lumaOf(RGB p) {
    // The 0.5 rounds instead of cutting off: pure red gives 76.245 + 0.5, so 76. The weights add
    // up to 1, so white gives 255.5 and still fits as 255.
    return static_cast<Byte>(0.299 * p.x + 0.587 * p.y + 0.114 * p.z + 0.5);
}

// Picks the samples per pixel, the colour space and the scan order in encodeJPEG. Baseline and
// progressive take the same RGB rows and differ only in the scans.
enum class JPEGKind { baseline, progressive, greyscale, adobeCMYK };

// Encodes in memory, in the order libjpeg asks for: error handler, create, destination, picture
// description, defaults, settings, start, rows, finish. The bytes are copied out, so the caller
// has nothing of libjpeg's to free.
Bytes encodeJPEG(const Bitmap<RGB>& picture, JPEGKind kind) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Must be in place before the create call, which can already report errors. The standard
    // handler ends the process on a fatal error, so no result is checked below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes jpeg_mem_dest allocate and grow the memory itself; it then
    // belongs to this function.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width();
    info.image_height = picture.height();
    info.input_components = kind == JPEGKind::greyscale ? 1 : kind == JPEGKind::adobeCMYK ? 4 : 3;
    info.in_color_space = kind == JPEGKind::greyscale   ? JCS_GRAYSCALE
                          : kind == JPEGKind::adobeCMYK ? JCS_CMYK
                                                        : JCS_RGB;
    // The defaults depend on in_color_space, so that is set above. They also reset the quality and
    // the scans, so both of those are chosen afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (kind == JPEGKind::progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Sized for four samples per pixel, the widest layout; the one- and three-sample kinds fill
    // only the start of it.
    std::vector<Byte> row(std::size_t(picture.width()) * 4);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const RGB* source = picture.row(static_cast<int>(info.next_scanline));
        for (int x = 0; x < picture.width(); ++x) {
            if (kind == JPEGKind::greyscale)
                row[x] = lumaOf(source[x]);
            else if (kind == JPEGKind::adobeCMYK) {
                // Adobe's files store the inks inverted: no ink is 255.
                row[4 * x] = source[x].x;
                row[4 * x + 1] = source[x].y;
                row[4 * x + 2] = source[x].z;
                // With the black ink absent, the inverted cyan, magenta and yellow equal red,
                // green and blue: a pixel 255, 0, 0 is stored as 255, 0, 0, 255.
                row[4 * x + 3] = 255;
            } else {
                row[3 * x] = source[x].x;
                row[3 * x + 1] = source[x].y;
                row[3 * x + 2] = source[x].z;
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered and settles buffer and size, so neither may be used before
    // this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + size);
    // Destroying the compressor leaves the output buffer alone. It came from malloc, hence free.
    std::free(buffer);
    return bytes;
}

// Packs the rows without padding, so the stride is always width * 4. Every pixel gets the same
// alpha, and the colours are not multiplied by it.
Bytes rgbaOf(const Bitmap<RGB>& picture, Byte alpha) {
    Bytes rgba;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            RGB p = picture.pixel(x, y);
            rgba.insert(rgba.end(), {p.x, p.y, p.z, alpha});
        }
    return rgba;
}

// An encoder that fails returns size 0 and so gives empty Bytes, which the calling test checks for
// before decoding.
Bytes encodeWebP(const Bitmap<RGB>& picture, bool lossless, Byte alpha = 255) {
    Bytes rgba = rgbaOf(picture, alpha);
    uint8_t* output = nullptr;
    int stride = picture.width() * 4;
    size_t size = lossless ? WebPEncodeLosslessRGBA(rgba.data(), picture.width(), picture.height(),
                                                    stride, &output)
                           : WebPEncodeRGBA(rgba.data(), picture.width(), picture.height(), stride,
                                            95, &output);
    Bytes bytes(output, output + size);
    // The output was allocated by libwebp and has to go back through its own function.
    WebPFree(output);
    return bytes;
}

// Two frames: the picture, then the same size in white.
Bytes encodeAnimatedWebP(const Bitmap<RGB>& picture) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(picture.width(), picture.height(), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless, so that the first frame can be compared with tolerance 0.
    config.lossless = 1;
    Bitmap<RGB> white(picture.width(), picture.height());
    // White differs strongly from most of the pattern, so a reader that returned the last frame
    // would be noticed.
    white.fill(RGB(255, 255, 255));
    int timestamp = 0;
    for (const Bitmap<RGB>* frame : std::initializer_list<const Bitmap<RGB>*>{&picture, &white}) {
        Bytes rgba = rgbaOf(*frame, 255);
        WebPPicture input;
        WebPPictureInit(&input);
        // Set before the import, so that the pixels are kept as ARGB, the form lossless coding
        // works on.
        input.use_argb = 1;
        input.width = frame->width();
        input.height = frame->height();
        WebPPictureImportRGBA(&input, rgba.data(), frame->width() * 4);
        WebPAnimEncoderAdd(encoder, &input, timestamp, &config);
        WebPPictureFree(&input);
        timestamp += 100;
    }
    // A null frame ends the animation. The frames start at 0 and 100, and this timestamp of 200
    // gives the second one its duration.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    Bytes bytes(data.bytes, data.bytes + data.size);
    // Frees the assembled file, so the bytes are copied first.
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// --- Tests --------------------------------------------------------------------------------------

TEST(PictureFormat, IsToldByTheFirstBytes) {
    // Heads that hold zero bytes, and the cut PNG one, are built with an explicit length, since a
    // plain literal would end at its first zero. "BMW motorcycles" fails because its bytes 6 to 9
    // are letters, not zeros.
    struct Case {
        std::string head;
        PictureFormat format;
    } cases[] = {
        {std::string("\x89PNG\r\n\x1a\n", 8), PictureFormat::png},
        {"\xff\xd8\xff\xe0", PictureFormat::jpeg},
        {"GIF87a", PictureFormat::gif},
        {"GIF89a", PictureFormat::gif},
        {"RIFF\x10\x20\x30\x40WEBP", PictureFormat::webp},
        {std::string("BM\x36\x04\0\0\0\0\0\0", 10), PictureFormat::bmp},
        // Near misses: a RIFF of another kind, a text starting with "BM", a cut signature.
        {"RIFF\x10\x20\x30\x40WAVE", PictureFormat::unknown},
        {"BMW motorcycles", PictureFormat::unknown},
        {std::string("\x89PNG\r\n", 6), PictureFormat::unknown},
        {"GIF88a", PictureFormat::unknown},
        {"\xff\xd8", PictureFormat::unknown},
        {"", PictureFormat::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(pictureFormatOf(reinterpret_cast<const Byte*>(c.head.data()), c.head.size()),
                  c.format);
    }
}

TEST_F(PictureReader, LosslessFixturesGiveThePatternsPixels) {
    Bitmap<RGB> expected = pattern();
    // Transparent pixels are composited over black, as the PNG reader does it.
    Bitmap<RGB> greyGone = copyOf(expected);
    // The pattern is 24 by 16 pixels, so this is its last block, the mid-grey one. The fill has to
    // reach greyGone through the part that subBitmap returns.
    greyGone.subBitmap(16, 8, 8, 8).fill(RGB(0, 0, 0));
    Bitmap<RGB> rightHalfGone = copyOf(expected);
    // From x = 12 on, which cuts the middle column of blocks in two: transparency is checked
    // inside a block as well as at block edges.
    rightHalfGone.subBitmap(12, 0, 12, 16).fill(RGB(0, 0, 0));
    struct Case {
        const char* file;
        const Bitmap<RGB>* expected;
    } cases[] = {
        {"pattern_24bit.bmp", &expected},
        {"pattern_palette.bmp", &expected},
        {"pattern_32bit_alpha.bmp", &rightHalfGone},
        {"pattern.gif", &expected},
        {"pattern_animated.gif", &expected}, // the first frame only
        {"pattern_transparent.gif", &greyGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Comparing with exactly 0 also rejects the -1 of a picture with the wrong size.
        EXPECT_EQ(largestDifference(readAt(formatsSample(c.file)), *c.expected), 0);
    }
}

TEST_F(PictureReader, EncodedFixturesComeBackWithinTheCodecsLoss) {
    Bitmap<RGB> expected = pattern();
    Bitmap<RGB> grey = copyOf(expected);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            // The expected greys use the same formula as the greyscale encoder's input, so only
            // the codec's own loss remains.
            Byte luma = lumaOf(grey.pixel(x, y));
            grey.pixel(x, y) = RGB(luma, luma, luma);
        }
    // Nothing fills this one: the transparent case relies on a new Bitmap starting out black.
    Bitmap<RGB> black(expected.width(), expected.height());
    struct Case {
        const char* name;
        Bytes bytes;
        const Bitmap<RGB>* expected;
        // Also selects the comparison: 0 compares the whole picture, anything above it only the
        // inner part of each block.
        int tolerance;
    } cases[] = {
        {"baseline.jpg", encodeJPEG(expected, JPEGKind::baseline), &expected, 24},
        {"progressive.jpg", encodeJPEG(expected, JPEGKind::progressive), &expected, 24},
        {"greyscale.jpg", encodeJPEG(expected, JPEGKind::greyscale), &grey, 8},
        {"cmyk.jpg", encodeJPEG(expected, JPEGKind::adobeCMYK), &expected, 24},
        {"lossless.webp", encodeWebP(expected, true), &expected, 0},
        {"lossy.webp", encodeWebP(expected, false), &expected, 40},
        {"transparent.webp", encodeWebP(expected, true, 0), &black, 0},
        {"animated.webp", encodeAnimatedWebP(expected), &expected, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        Bitmap<RGB> decoded = readAt(write(c.name, c.bytes));
        int difference = largestDifference(decoded, *c.expected, c.tolerance > 0);
        // Needed beside the upper limit, because the -1 for differing sizes would pass that one.
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, c.tolerance);
    }
}

// Tries both directions: a GIF named as a PNG, and a PNG named as a JPEG.
TEST_F(PictureReader, TheContentDecidesNotTheName) {
    Bitmap<RGB> expected = pattern();
    std::string gifAsPNG = write("really_a_gif.png", fileBytes(formatsSample("pattern.gif")));
    std::string pngAsJPEG = write("really_a_png.jpg", fileBytes(formatsSample("pattern.png")));
    EXPECT_EQ(largestDifference(readAt(gifAsPNG), expected), 0);
    EXPECT_EQ(largestDifference(readAt(pngAsJPEG), expected), 0);
}

TEST_F(PictureReader, BrokenAndForeignFilesAreNamedWithTheFormatsReason) {
    Bytes jpeg = encodeJPEG(pattern(), JPEGKind::baseline);
    Bytes webp = encodeWebP(pattern(), false);
    Bytes gif = fileBytes(formatsSample("pattern.gif"));
    Bytes bmp = fileBytes(formatsSample("pattern_24bit.bmp"));
    // A BMP header that claims 100000 x 100000 pixels.
    Bytes huge = bmp;
    // Width and height are stored at offsets 18 and 22, lowest byte first: a0 86 01 00 is
    // 0x000186a0, or 100000.
    for (int i : {18, 22}) {
        huge[i] = 0xa0;
        huge[i + 1] = 0x86;
        huge[i + 2] = 0x01;
        huge[i + 3] = 0;
    }
    // The same stored top down (a negative height), and a top-down one of 2000 x 2000 pixels
    // whose rows are not in the file.
    Bytes hugeTopDown = huge;
    // The conversion to unsigned gives the two's complement, 0xfffe7960, stored as 60 79 fe ff.
    for (int i = 0; i < 4; ++i)
        hugeTopDown[22 + i] = Byte(std::uint32_t(-100000) >> (8 * i));
    // 2000 by 2000 is within the size limits, so the check on the rows has to catch it: at 24 bits
    // a row takes 6000 bytes, 12,000,000 in all.
    Bytes shortTopDown = bmp;
    for (int i = 0; i < 4; ++i) {
        shortTopDown[18 + i] = Byte(2000u >> (8 * i));
        shortTopDown[22 + i] = Byte(std::uint32_t(-2000) >> (8 * i));
    }
    Bytes badWebP = webp;
    // The first 30 bytes hold the RIFF header, the chunk header and the frame header. They stay
    // whole, so the size can still be read and the failure comes from the picture data.
    for (std::size_t i = 30; i < badWebP.size(); ++i)
        badWebP[i] = 0xff;
    const std::string tail = " is not a picture file (PNG, JPEG, BMP, GIF or WebP)";
    // An empty message stands for the end-of-file text. header_only.jpg gets the JPEG reason
    // although it has just 4 bytes, because its 3-byte signature is complete; the 3 bytes of
    // short.gif match none.
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message; // the path stands before it, or after "Error reading: "
        bool reading;
    } cases[] = {
        {"text.png", Bytes{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}, tail, false},
        {"empty.jpg", Bytes{}, "", false},
        {"short.gif", Bytes{'G', 'I', 'F'}, "", false},
        {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
         ": Premature end of JPEG file", true},
        {"header_only.jpg", Bytes(jpeg.begin(), jpeg.begin() + 4), ": Premature end of JPEG file",
         true},
        {"cut.webp", Bytes(webp.begin(), webp.begin() + 24), ": not enough data", true},
        {"garbled.webp", badWebP, ": bitstream error", true},
        {"cut.gif", Bytes(gif.begin(), gif.begin() + 8), ": Corrupt GIF", true},
        {"cut.bmp", Bytes(bmp.begin(), bmp.begin() + 12),
         ": Image not of any known type, or corrupt", true},
        {"rle.bmp", fileBytes(formatsSample("pattern_8bit_rle.bmp")),
         ": BMP type not supported: RLE", true},
        {"huge.bmp", huge,
         " is too large (100000 by 100000 pixels): pictures may be at most 16384 pixels wide "
         "and high, and about 11500 by 11500 in all",
         false},
        {"huge_top_down.bmp", hugeTopDown,
         " is too large (100000 by 100000 pixels): pictures may be at most 16384 pixels wide "
         "and high, and about 11500 by 11500 in all",
         false},
        {"short_top_down.bmp", shortTopDown, ": the file is too short for a 2000 by 2000 picture",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write(c.name, c.bytes);
        // Put together here because the folder, and with it the path, differs from run to run.
        std::string expected = c.message.empty()
                                   ? "End of file reading file " + path
                                   : (c.reading ? "Error reading: " : "") + path + c.message;
        EXPECT_EQ(failureOf([&] { readAt(path); }), expected);
    }
}

TEST_F(PictureReader, MissingFilesAndThingsThatAreNotFiles) {
    std::string path = (folder / "missing.gif").string();
    // Searching backwards from position 0 tests for a prefix; the system's own reason follows and
    // is left open.
    EXPECT_EQ(failureOf([&] { readAt(path); }).rfind("Opening file " + path + " : ", 0), 0u);
    // A FIFO would keep a reader waiting for ever; nothing is read from it.
    std::string fifo = (folder / "pipe.jpg").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening for both reading and writing does not block on Linux and keeps a writer attached, so
    // code that did read the pipe would hang instead of seeing its end.
    int keepOpen = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_EQ(failureOf([&] { readAt(fifo); }), fifo + " is not a regular file");
    close(keepOpen);
    // A folder: the system's own refusal.
    EXPECT_EQ(failureOf([&] { readAt(folder.string()); }),
              "Opening file " + folder.string() + " : Is a directory");
}

} // namespace
