/*
 * Exercises PNG loading and saving end to end through real files, for both pixel types. Input
 * comes from the sample directory named at build time, or is built byte by byte by chunk and
 * pngHeader, or by libpng itself in writeRawPng, and then written into a directory that PngTest
 * makes for the running test. Results go through loadRGB or a DWORD load and are compared by
 * samePixels or difference, while failureOf turns a thrown Exception into its text so that
 * messages can be compared exactly. Tests that need no scratch directory use plain TEST and leave
 * the samples untouched.
 */
#include "support/png_file_format.h"

#include "support/exception.h"
#include "support/handle.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using RGB = Vector3<Byte>;

std::string samplePath(const std::string& name) {
    return std::string(TORVANE_SAMPLES) + "/" + name;
}

FileSystemObject fileAt(const std::string& path) {
    return FileSystemObject(String(path));
}

Bitmap<RGB> loadRGB(const std::string& path) {
    return PNGFileFormat<RGB>().load(fileAt(path));
}

// An action that succeeds gives "(no exception)", which matches no expected message, so a missing
// failure shows up as a plain text mismatch. Exceptions of other types are not caught here and
// fail the test in the test framework.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message().toStdString();
    }
    return "(no exception)";
}

// Counts the entries of /proc/self/fd, so it needs Linux's proc file system. The descriptor the
// iterator itself holds while listing is counted too, in each call alike; compare two results with
// each other, not with an expected number.
int openDescriptors() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// The sizes are compared first so that the loops never read outside b. Pixels are reached through
// row(), so bitmaps with different strides can still be equal; for DWORD the top byte counts as
// well.
template <class T> bool samePixels(const Bitmap<T>& a, const Bitmap<T>& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.row(y)[x] == b.row(y)[x]))
                return false;
    return true;
}

// Largest and mean absolute difference over all channels.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Takes its bounds from a alone: b must be at least as large, and a must not be empty because the
// mean divides by its sample count.
Difference difference(const Bitmap<RGB>& a, const Bitmap<RGB>& b) {
    Difference d;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const RGB& p = a.row(y)[x];
            const RGB& q = b.row(y)[x];
            // Bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and counts as 2
            // instead of wrapping round.
            for (int e : {std::abs(p.x - q.x), std::abs(p.y - q.y), std::abs(p.z - q.z)}) {
                d.largest = std::max(d.largest, e);
                total += e;
            }
        }
    d.mean = static_cast<double>(total) / (3.0 * a.width() * a.height());
    return d;
}

// A fresh directory for each test, removed afterwards.
class PngTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it gets the string's own writable
        // buffer, and afterwards the string holds the real name. directory is set only once that
        // has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "torvane-png-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string pathOf(const std::string& name) const { return directory + "/" + name; }
    void writeBytes(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a loader opens it. Opening it also empties an earlier file, which lets loops
        // reuse one name.
        std::ofstream(pathOf(name), std::ios::binary) << bytes;
    }

    std::string directory;
};

TEST_F(PngTest, EverySampleLoadsAndSavesBackUnchanged) {
    const char* samples[] = {
        "chelsea_320x200.png",
        "chelsea_320x200_palette8.png",
        "chelsea_320x200_gray8.png",
        "chelsea_320x200_rgba.png",
        "chelsea_320x200_rgb16.png",
        "chelsea_320x200_interlaced.png",
        "chelsea_320x200_iccp_known_incorrect_srgb.png",
        "chelsea_320x200_iccp_invalid_intent.png",
        "coffee_320x200.png",
        "imlogo_rgbi16_320x200.png",
        "reef_320x200.png",
        "safelanding_rgbi16_320x200.png",
        "tuxfarmer_320x200.png",
    };
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        // Caught inside the loop so that one failing sample is reported under its trace and the
        // remaining ones still run.
        try {
            Bitmap<RGB> picture = loadRGB(samplePath(sample));
            EXPECT_EQ(picture.width(), 320);
            EXPECT_EQ(picture.height(), 200);
            // 320 pixels of 3 bytes: loaded rows carry no padding.
            EXPECT_EQ(picture.stride(), 960);
            PNGFileFormat<RGB>().save(picture, fileAt(pathOf("copy.png")));
            // Compares two loads, not two files: the copy is stored as plain 8-bit RGB whatever
            // the sample's layout was, so its bytes may differ while its pixels may not.
            EXPECT_TRUE(samePixels(loadRGB(pathOf("copy.png")), picture));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST(PngSampleTest, VariantsLookLikeTheOriginal) {
    Bitmap<RGB> original = loadRGB(samplePath("chelsea_320x200.png"));
    // Same pixels, other encodings; the profile warnings do not stop the load.
    for (const char* same :
         {"chelsea_320x200_interlaced.png", "chelsea_320x200_iccp_known_incorrect_srgb.png",
          "chelsea_320x200_iccp_invalid_intent.png"}) {
        SCOPED_TRACE(same);
        EXPECT_TRUE(samePixels(loadRGB(samplePath(same)), original));
    }
    // Two limits for each variant: largest catches a single pixel that is far off, mean catches a
    // small shift spread over the whole picture.
    struct Close {
        const char* name;
        int largest;
        double mean;
    } close[] = {
        // 16-bit samples cut to their high byte: never more than one step off.
        {"chelsea_320x200_rgb16.png", 1, 0.6},
        // 256 colours with dithering.
        {"chelsea_320x200_palette8.png", 70, 4.0},
    };
    for (const Close& c : close) {
        SCOPED_TRACE(c.name);
        Difference d = difference(loadRGB(samplePath(c.name)), original);
        EXPECT_LE(d.largest, c.largest);
        EXPECT_LE(d.mean, c.mean);
    }
}

TEST(PngSampleTest, GreyLoadsAsEqualChannelsOfTheLuma) {
    Bitmap<RGB> grey = loadRGB(samplePath("chelsea_320x200_gray8.png"));
    Bitmap<RGB> original = loadRGB(samplePath("chelsea_320x200.png"));
    double total = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            RGB p = grey.row(y)[x];
            ASSERT_TRUE(p.x == p.y && p.y == p.z) << x << "," << y;
            RGB q = original.row(y)[x];
            // The weights add up to 1, so a pixel that is already grey keeps its value. For
            // example (100, 150, 50) gives 29.9 + 88.05 + 5.7 = 123.65, which the grey sample's
            // byte should come close to.
            total += std::abs(p.x - (0.299 * q.x + 0.587 * q.y + 0.114 * q.z));
        }
    EXPECT_LT(total / (320 * 200), 4.0);
}

TEST(PngSampleTest, AlphaIsCompositedOverBlack) {
    Bitmap<RGB> rgba = loadRGB(samplePath("chelsea_320x200_rgba.png"));
    Bitmap<RGB> original = loadRGB(samplePath("chelsea_320x200.png"));
    bool anyLit = false;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            RGB p = rgba.row(y)[x];
            RGB q = original.row(y)[x];
            // Rows 0-19 and the last column have alpha 0.
            if (y < 20 || x == 319) {
                ASSERT_EQ(p, RGB(0, 0, 0)) << x << "," << y;
            }
            // The first column is opaque.
            if (y >= 20 && x == 0) {
                ASSERT_EQ(p, q) << y;
            }
            // Compositing over black can only darken: (value * alpha + 127) / 255 is largest at
            // alpha 255, where it gives value itself.
            ASSERT_TRUE(p.x <= q.x && p.y <= q.y && p.z <= q.z) << x << "," << y;
            // An entirely black result would satisfy the upper bound above, so at least one lit
            // pixel is required.
            anyLit = anyLit || p.x + p.y + p.z > 0;
        }
    EXPECT_TRUE(anyLit);
    // Half way along the ramp about half the brightness is left.
    long kept = 0, full = 0;
    // Sums 180 rows and three channels before dividing, so that the rounding of single pixels, at
    // most half a level each, evens out and the narrow tolerance of 0.02 holds.
    for (int y = 20; y < 200; ++y) {
        RGB p = rgba.row(y)[160], q = original.row(y)[160];
        kept += p.x + p.y + p.z;
        full += q.x + q.y + q.z;
    }
    EXPECT_NEAR(static_cast<double>(kept) / full, 0.5, 0.02);
}

TEST(PngSampleTest, BrokenSamplesFailWithTheLoadersMessages) {
    struct Case {
        const char* name;
        // An empty text selects the end-of-file message, which has a different prefix and ends
        // with the path. The other texts are libpng's own wording and would have to follow if
        // libpng changed it.
        std::string message; // after the path
    } cases[] = {
        {"chelsea_320x200_truncated.png", ""},
        {"chelsea_320x200_corrupt_idat.png", ": bad adaptive filter value"},
        {"chelsea_320x200_corrupt_idat_crcfixed.png", ": bad adaptive filter value"},
        {"chelsea_320x200_bad_idat_crc.png", ": IDAT: CRC error"},
    };
    int descriptors = openDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = samplePath(c.name);
        std::string expected = c.message.empty() ? "End of file reading file " + path
                                                 : "Error reading: " + path + c.message;
        EXPECT_EQ(failureOf([&] { loadRGB(path); }), expected);
        // The reading code is a template, so the second pixel type is run over the same broken
        // file and must fail with the same text.
        EXPECT_EQ(failureOf([&] { PNGFileFormat<DWORD>().load(fileAt(path)); }), expected);
        // The file is closed on the way out.
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

TEST_F(PngTest, ShortAndForeignFilesAreRefusedBeforeLibpng) {
    const std::string signature("\x89PNG\r\n\x1A\n", 8);
    // For lengths 0 to 7 the loader asks the handle for 8 bytes, which cannot be had, so the
    // message comes from the handle and the signature is not compared.
    for (int length = 0; length < 8; ++length) {
        SCOPED_TRACE(length);
        writeBytes("short.png", signature.substr(0, length));
        EXPECT_EQ(failureOf([&] { loadRGB(pathOf("short.png")); }),
                  "End of file reading file " + pathOf("short.png"));
    }
    // 20 bytes are enough to pass the length check, so here it is the signature comparison that
    // refuses the file.
    writeBytes("text.png", "not a picture at all");
    EXPECT_EQ(failureOf([&] { loadRGB(pathOf("text.png")); }),
              pathOf("text.png") + " is not a .png file");
    // The signature alone: libpng finds the end inside the header.
    writeBytes("signature.png", signature);
    // With exactly 8 bytes nothing is left over to hand to libpng, and readHandler's first read
    // returns 0. Session::raise then builds the text, which must equal the one the handle gives
    // for shorter files.
    EXPECT_EQ(failureOf([&] { loadRGB(pathOf("signature.png")); }),
              "End of file reading file " + pathOf("signature.png"));
    EXPECT_EQ(failureOf([&] { loadRGB(pathOf("missing.png")); }),
              "Opening file " + pathOf("missing.png") + " : No such file or directory");
}

// The standard reflected CRC-32 that PNG chunks carry over their type and data.
std::uint32_t pngCrc(const char* bytes, std::size_t length) {
    // Starts from all ones and inverts at the end, so an empty input gives 0xFFFFFFFF ^ 0xFFFFFFFF
    // = 0.
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // The cast matters where char is signed: 0x89 would otherwise widen to 0xFFFFFF89 and flip
        // the upper 24 bits as well.
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc ^ 0xFFFFFFFF;
}

// PNG chunk with its CRC.
std::string chunk(const std::string& type, const std::string& data) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    std::string body = type + data;
    // The length field counts the data alone, while the CRC covers type and data. chunk("IDAT",
    // "") therefore has length 0 and is 12 bytes long: length, type and CRC. type must have
    // exactly four characters.
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(pngCrc(body.data(), body.size()));
}

// Builds 45 bytes: 8 of signature, 25 of IHDR (12 around 13 of data) and 12 of empty IDAT. Width
// and height land at offsets 16 and 20, where the loader reads them before libpng starts, and the
// CRCs are right, so libpng does not stop at a checksum.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // 8-bit RGB, no interlace; an empty IDAT ends the header for the reader.
    std::string ihdr = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "");
}

// Gives every chunk that still has a plausible length its right CRC again, so that a damaged
// byte reaches libpng's decoding instead of stopping at the checksum.
void fixChunkCrcs(std::string& file) {
    auto be32 = [&file](std::size_t at) {
        return std::uint32_t(static_cast<unsigned char>(file[at])) << 24 |
               std::uint32_t(static_cast<unsigned char>(file[at + 1])) << 16 |
               std::uint32_t(static_cast<unsigned char>(file[at + 2])) << 8 |
               std::uint32_t(static_cast<unsigned char>(file[at + 3]));
    };
    // Starts after the signature. The condition keeps the 12 bytes of the smallest chunk inside
    // the file, so reading the length is in range and the subtraction below cannot wrap.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        std::uint32_t length = be32(at);
        // A length that runs past the end of the file leaves no way to find the next chunk, so the
        // rest stays as it is. Comparing with what remains also avoids adding a huge length to at.
        if (length > file.size() - at - 12)
            return;
        std::uint32_t crc = pngCrc(file.data() + at + 4, length + 4);
        // Stores the CRC big-endian, right behind the data. For an IHDR at offset 8 with length 13
        // that is bytes 29 to 32, and the next chunk starts at 8 + 12 + 13 = 33.
        for (int k = 0; k < 4; ++k)
            file[at + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
        at += 12 + length;
    }
}

TEST_F(PngTest, DamagedFilesFailWithAMessageNamingTheFile) {
    // Every byte from the pixel format on through the first few hundred bytes of the data
    // (palette, compressed stream) damaged in turn, and the file cut short at many places.
    // The picture's size stays as it is, so that no damaged file asks for a huge picture. Run
    // under the address sanitizer this shows that no damage reads or writes out of bounds.
    std::string path = pathOf("damaged.png");
    int loaded = 0;
    int descriptors = openDescriptors();
    for (const char* sample : {"imlogo_rgbi16_320x200.png", "chelsea_320x200_palette8.png"}) {
        std::ifstream in(samplePath(sample), std::ios::binary);
        const std::string original{std::istreambuf_iterator<char>(in), {}};
        // Keeps the damage loop's offsets, up to 419, inside the file, and the step of the cutting
        // loop above zero.
        ASSERT_GT(original.size(), 2000u);
        std::vector<std::string> damaged;
        // Offset 24 is the bit depth, the first byte behind the width and height at 16 to 23.
        for (std::size_t at = 24; at < 420; ++at) {
            std::string file = original;
            // Flips one bit, and a different one from byte to byte: bit 0 at offset 24, bit 1 at
            // 25, bit 0 again at 32.
            file[at] = static_cast<char>(file[at] ^ (1 << (at % 8)));
            fixChunkCrcs(file);
            damaged.push_back(file);
        }
        // Cuts at evenly spread lengths, the first one byte past the signature, so that files end
        // inside the header, between chunks or inside the data. These copies keep their old CRCs.
        for (std::size_t length = 9; length < original.size(); length += original.size() / 23)
            damaged.push_back(original.substr(0, length));
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(std::string(sample) + " #" + std::to_string(i));
            writeBytes("damaged.png", damaged[i]);
            try {
                Bitmap<RGB> rgb = loadRGB(path);
                // Reached only when the RGB load succeeded. A file that one pixel type accepts
                // must be accepted by the other too, since a failure here skips the count below.
                Bitmap<DWORD> words = PNGFileFormat<DWORD>().load(fileAt(path));
                ASSERT_EQ(rgb.width(), 320);
                ASSERT_EQ(rgb.height(), 200);
                // Looks at the very last pixel, which would be wrong if the rows had been filled
                // short or the two conversions disagreed.
                EXPECT_TRUE(words.row(199)[319] ==
                            (DWORD(rgb.row(199)[319].x) << 16 | DWORD(rgb.row(199)[319].y) << 8 |
                             rgb.row(199)[319].z));
                ++loaded;
            } catch (const Exception& e) {
                std::string message = e.message().toStdString();
                // Which failure a damaged byte causes is left open; that the message names the
                // file is not.
                EXPECT_NE(message.find(path), std::string::npos) << message;
            }
        }
    }
    // Some damage leaves a picture that still decodes (a changed pixel or palette entry).
    EXPECT_GT(loaded, 0);
    // Every way out closed its file.
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(PngTest, OversizePicturesAreRefusedBeforeAllocating) {
    // Were any of these allocated, the load would die of memory, not give this message.
    struct Case {
        // 0x7FFFFFFF is the largest side PNG allows and the largest the loader checks by itself
        // before libpng. 16385 is one more than largestPictureSide, tried on each side alone.
        // These files are also far too short for their pictures, so the expected text shows that
        // the size check comes first.
        std::uint32_t width, height;
    } cases[] = {{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1}, {1, 0x7FFFFFFF},
                 {20000, 20000},           {16385, 1},      {1, 16385}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        writeBytes("huge.png", pngHeader(c.width, c.height));
        std::string expected = pathOf("huge.png") + " is too large (" + std::to_string(c.width) +
                               " by " + std::to_string(c.height) +
                               " pixels): pictures may be at most 16384 pixels wide and high, "
                               "and about 11500 by 11500 in all";
        EXPECT_EQ(failureOf([&] { loadRGB(pathOf("huge.png")); }), expected);
        EXPECT_EQ(failureOf([&] { PNGFileFormat<DWORD>().load(fileAt(pathOf("huge.png"))); }),
                  expected);
    }
    // A small picture with the same header passes the check and runs out of data.
    writeBytes("small.png", pngHeader(4, 4));
    // 4 by 4 RGB needs (12 + 1) * 4 = 52 stored bytes, and 52 / 1032 is 0, so the 12 bytes behind
    // the IHDR pass the too-short check and the end is found by libpng's reading.
    EXPECT_EQ(failureOf([&] { loadRGB(pathOf("small.png")); }),
              "End of file reading file " + pathOf("small.png"));
}

TEST_F(PngTest, TheLargestSideLoads) {
    Bitmap<RGB> wide(largestPictureSide, 1);
    wide.fill(RGB(1, 2, 3));
    // A distinct last pixel shows that the row arrives in full; in a uniform row a shift would go
    // unnoticed.
    wide.row(0)[largestPictureSide - 1] = RGB(9, 8, 7);
    PNGFileFormat<RGB>().save(wide, fileAt(pathOf("wide.png")));
    Bitmap<RGB> loaded = loadRGB(pathOf("wide.png"));
    ASSERT_EQ(loaded.width(), largestPictureSide);
    EXPECT_EQ(loaded.row(0)[largestPictureSide - 1], RGB(9, 8, 7));
}

TEST_F(PngTest, FilesThatCannotHoldTheirPictureAreRefusedBeforeAllocating) {
    // 11000 x 11000 RGB is 363 MB of rows: no deflate stream of 100 bytes holds that.
    writeBytes("claims.png", pngHeader(11000, 11000) + std::string(100, 'x'));
    // Each row takes 33000 + 1 bytes, 363011000 in all, and dividing by 1032 leaves 351754. The
    // file has 145 bytes, 112 behind the first 33, so it is refused. 11000 is within the side
    // limit, so the size check does not step in first.
    EXPECT_EQ(failureOf([&] { loadRGB(pathOf("claims.png")); }),
              "Error reading: " + pathOf("claims.png") +
                  ": the file is too short for a 11000 by 11000 picture");

    // Ancillary chunks whose length asks for 2 GB: skipped within libpng's chunk limit, so
    // the load ends at the missing data instead of allocating it.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The explicit length 5 is needed because the literal contains zero bytes, at which a string
    // built from a plain pointer would end.
    std::string ihdr = be32(4) + be32(4) + std::string("\x08\x02\x00\x00\x00", 5);
    for (const char* type : {"sPLT", "tEXt", "zTXt", "iCCP"}) {
        SCOPED_TRACE(type);
        // The chunk claims 0x7FFFFF00 bytes, still within PNG's 31-bit limit for lengths, but only
        // four follow and there is no CRC. All four types are on the loader's list of chunks to
        // skip.
        writeBytes("chunk.png", std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", ihdr) +
                                    be32(0x7FFFFF00) + type + "abcd");
        std::string message = failureOf([&] { loadRGB(pathOf("chunk.png")); });
        EXPECT_NE(message.find(pathOf("chunk.png")), std::string::npos) << message;
    }
}

TEST(PngSizeTest, LimitKeepsEveryPlaneInside32Bits) {
    EXPECT_TRUE(pictureSizeFits(320, 200));
    EXPECT_TRUE(pictureSizeFits(1, 1));
    // (w + 16) * (h + 16) * 16 against 2^31 - 1: 8192 * 16383 * 16 fits, 8192 * 16384 * 16 not.
    EXPECT_TRUE(pictureSizeFits(8192 - 16, 16383 - 16));
    // 8192 * 16384 * 16 is exactly 2^31, one more than INT_MAX, while the line above gives
    // 2147352576. The next line swaps the sides, since the rule treats them alike.
    EXPECT_FALSE(pictureSizeFits(8192 - 16, 16384 - 16));
    EXPECT_FALSE(pictureSizeFits(16384 - 16, 8192 - 16));
    EXPECT_FALSE(pictureSizeFits(0xFFFFFFFF, 0xFFFFFFFF));
    // The padding counts for a single row too: 1 becomes 17, so a very long line is refused like a
    // large area.
    EXPECT_FALSE(pictureSizeFits(0x7FFFFFFF, 1));
}

TEST_F(PngTest, DwordPixelsSaveAsRedGreenBlue) {
    Bitmap<DWORD> picture(3, 2);
    picture.fill(0x00123456);
    // The top byte is filler and is not saved.
    picture.row(1)[2] = 0xFFABCDEF;
    PNGFileFormat<DWORD>().save(picture, fileAt(pathOf("dword.png")));

    // 0x00123456 lies in memory as 56 34 12 00. The save transforms drop the last byte and reverse
    // the others, so the file, and with it an RGB load, has 12 34 56.
    Bitmap<RGB> asRGB = loadRGB(pathOf("dword.png"));
    EXPECT_EQ(asRGB.row(0)[0], RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(asRGB.row(1)[2], RGB(0xAB, 0xCD, 0xEF));
    Bitmap<DWORD> back = PNGFileFormat<DWORD>().load(fileAt(pathOf("dword.png")));
    EXPECT_EQ(back.width(), 3);
    EXPECT_EQ(back.height(), 2);
    EXPECT_EQ(back.stride(), 12);
    EXPECT_EQ(back.row(1)[1], 0x00123456u);
    // The saved 0xFF filler does not come back: a load builds the word from three colour bytes,
    // which leaves the top byte 0.
    EXPECT_EQ(back.row(1)[2], 0x00ABCDEFu);
}

TEST(PngSampleTest, DwordLoadPacksTheSamePixels) {
    // The RGBA sample takes the four-channel branch of both convertRow overloads, so compositing
    // is compared as well as packing.
    for (const char* sample : {"chelsea_320x200.png", "chelsea_320x200_rgba.png"}) {
        SCOPED_TRACE(sample);
        Bitmap<RGB> rgb = loadRGB(samplePath(sample));
        Bitmap<DWORD> packed = PNGFileFormat<DWORD>().load(fileAt(samplePath(sample)));
        ASSERT_EQ(packed.width(), 320);
        ASSERT_EQ(packed.height(), 200);
        bool same = true;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                RGB p = rgb.row(y)[x];
                // The parentheses are needed because == binds tighter than |. Gathering the result
                // in one flag gives a single failure instead of up to 64000.
                same = same && packed.row(y)[x] == (DWORD(p.x) << 16 | DWORD(p.y) << 8 | p.z);
            }
        EXPECT_TRUE(same);
    }
}

TEST_F(PngTest, ViewsSaveOnlyTheirPixels) {
    Bitmap<RGB> whole(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            whole.row(y)[x] = RGB(static_cast<Byte>(x), static_cast<Byte>(y), 7);
    // Starts at column 2, row 1 and is 5 wide and 3 high, so consecutive rows of the view are not
    // adjacent in memory if it shares the 10-pixel rows of whole.
    Bitmap<RGB> view = whole.subBitmap(2, 1, 5, 3);
    PNGFileFormat<RGB>().save(view, fileAt(pathOf("view.png")));
    Bitmap<RGB> back = loadRGB(pathOf("view.png"));
    EXPECT_TRUE(samePixels(back, view));
    // Each pixel of whole records its own column and row, so (2, 1, 7) proves that the view's
    // origin was saved and that the axes were not swapped.
    EXPECT_EQ(back.row(0)[0], RGB(2, 1, 7));

    Bitmap<DWORD> words(8, 4);
    words.fill(0x00FF0000);
    Bitmap<DWORD> wordView = words.subBitmap(1, 1, 3, 2);
    // The view gets a value its surroundings do not have, so a pixel saved from outside it would
    // break the comparison.
    wordView.fill(0x00000102);
    PNGFileFormat<DWORD>().save(wordView, fileAt(pathOf("words.png")));
    Bitmap<DWORD> wordsBack = PNGFileFormat<DWORD>().load(fileAt(pathOf("words.png")));
    EXPECT_TRUE(samePixels(wordsBack, wordView));
}

TEST_F(PngTest, SaveFailuresNameTheFile) {
    Bitmap<RGB> picture(4, 4);
    // libpng refuses the empty picture.
    std::string empty =
        failureOf([&] { PNGFileFormat<RGB>().save(Bitmap<RGB>(), fileAt(pathOf("empty.png"))); });
    // rfind with position 0 tests whether the text starts with the prefix; what libpng says after
    // it is left open.
    EXPECT_EQ(empty.rfind("Error writing: " + pathOf("empty.png") + ": ", 0), 0u) << empty;
    EXPECT_EQ(failureOf([&] { PNGFileFormat<RGB>().save(picture, fileAt(pathOf("no/x.png"))); }),
              "Opening file " + pathOf("no/x.png") + " : No such file or directory");
    // The handle's own failure comes back through libpng unchanged.
    if (access("/dev/full", W_OK) == 0) {
        // /dev/full can be opened, but writes to it report a full disk. writeHandler parks that
        // exception and stops libpng by png_error, and Session::raise throws the parked one, so
        // the text has no "Error writing: " in front.
        EXPECT_EQ(failureOf([&] { PNGFileFormat<RGB>().save(picture, fileAt("/dev/full")); }),
                  "Writing file /dev/full : No space left on device");
    }
}

TEST_F(PngTest, SaveReplacesAnExistingFile) {
    writeBytes("old.png", std::string(100000, 'x'));
    Bitmap<RGB> picture(2, 2);
    picture.fill(RGB(1, 2, 3));
    PNGFileFormat<RGB>().save(picture, fileAt(pathOf("old.png")));
    // Shows that the old content is gone. The pixel comparison alone would not, since reading
    // stops at the PNG's end chunk and ignores what follows.
    EXPECT_LT(std::filesystem::file_size(pathOf("old.png")), 1000u);
    EXPECT_TRUE(samePixels(loadRGB(pathOf("old.png")), picture));
}

// Writes a PNG of one row in any layout, straight through libpng. Returns false on failure.
bool writeRawPng(const std::string& path, int width, int colourType, int bitDepth,
                 std::vector<Byte> row, const std::vector<png_color>& palette,
                 const std::vector<Byte>& paletteAlpha, const png_color_16* transparentColour) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's errors in the calls below come back here. png, info and file get their values
    // before this point and keep them until the work is done, so they are still valid for the
    // cleanup after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, 1, bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and transparency must be set before png_write_info, which writes the chunks that
    // precede the pixels.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!paletteAlpha.empty())
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()),
                     nullptr);
    if (transparentColour != nullptr)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(transparentColour));
    png_write_info(png, info);
    // No transforms are set, so the row must already be packed as PNG stores it: 16-bit samples
    // high byte first, and small samples from the top bits of each byte down.
    png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

TEST_F(PngTest, EveryLayoutLoadsAsRgbOverBlack) {
    // The fields are palette index, red, green, blue and grey: the first colour marks RGB (10, 20,
    // 30) as transparent, the second the grey value 7.
    png_color_16 transparentRGB = {0, 10, 20, 30, 0};
    png_color_16 transparentGrey = {0, 0, 0, 0, 7};
    struct Case {
        const char* what;
        int colourType;
        int bitDepth;
        // Raw file bytes, not pixels: 0xA0 at depth 1 starts with the bits 1, 0, 1 for three
        // pixels, and 0x1B at depth 2 is 00 01 10 11, the palette entries 0 to 3.
        std::vector<Byte> row;
        // One entry per pixel, worked out with the loader's rounding: 128 at alpha 51 gives (6528
        // + 127) / 255 = 26, and 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        std::vector<RGB> expected;
        std::vector<png_color> palette = {};
        // May be shorter than the palette; entries beyond its end are opaque, which is why the
        // fourth entry of the last case loads unchanged.
        std::vector<Byte> paletteAlpha = {};
        const png_color_16* transparent = nullptr;
    } cases[] = {
        {"grey 8",
         PNG_COLOR_TYPE_GRAY,
         8,
         {0, 77, 255},
         {{0, 0, 0}, {77, 77, 77}, {255, 255, 255}}},
        {"grey 1", PNG_COLOR_TYPE_GRAY, 1, {0xA0}, {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}},
        {"grey 16",
         PNG_COLOR_TYPE_GRAY,
         16,
         {0x12, 0x34, 0xFF, 0xFF},
         {{0x12, 0x12, 0x12}, {255, 255, 255}}},
        // Composited over black: value * alpha / 255, rounded.
        {"grey + alpha 8",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         {200, 255, 200, 128, 200, 0},
         {{200, 200, 200}, {100, 100, 100}, {0, 0, 0}}},
        {"grey + alpha 16",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         16,
         {0xC8, 0, 0x80, 0, 0xC8, 0, 0, 0},
         {{100, 100, 100}, {0, 0, 0}}},
        {"rgba 8",
         PNG_COLOR_TYPE_RGBA,
         8,
         {10, 20, 30, 255, 255, 128, 0, 51, 9, 9, 9, 0},
         {{10, 20, 30}, {51, 26, 0}, {0, 0, 0}}},
        {"rgba 16",
         PNG_COLOR_TYPE_RGBA,
         16,
         {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0},
         {{255, 128, 0}, {0, 0, 0}}},
        {"rgb 16",
         PNG_COLOR_TYPE_RGB,
         16,
         {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80},
         {{0x12, 0x34, 0x56}}},
        {"rgb with transparent colour",
         PNG_COLOR_TYPE_RGB,
         8,
         {10, 20, 30, 10, 20, 31},
         {{0, 0, 0}, {10, 20, 31}},
         {},
         {},
         &transparentRGB},
        {"grey with transparent value",
         PNG_COLOR_TYPE_GRAY,
         8,
         {7, 8},
         {{0, 0, 0}, {8, 8, 8}},
         {},
         {},
         &transparentGrey},
        {"palette 8",
         PNG_COLOR_TYPE_PALETTE,
         8,
         {1, 0},
         {{4, 5, 6}, {1, 2, 3}},
         {{1, 2, 3}, {4, 5, 6}}},
        {"palette 2 with transparency",
         PNG_COLOR_TYPE_PALETTE,
         2,
         {0x1B},
         {{100, 50, 25}, {200, 150, 100}, {0, 0, 0}, {40, 40, 40}},
         {{200, 100, 50}, {200, 150, 100}, {77, 77, 77}, {40, 40, 40}},
         {128, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = pathOf("layout.png");
        // The width comes from the expected pixels, since the number of row bytes does not tell it
        // when several pixels share a byte.
        int width = static_cast<int>(c.expected.size());
        // Must stop the test on failure: the file name is reused, so the loads below could
        // otherwise read what the previous case left.
        ASSERT_TRUE(writeRawPng(path, width, c.colourType, c.bitDepth, c.row, c.palette,
                                c.paletteAlpha, c.transparent));
        Bitmap<RGB> picture = loadRGB(path);
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), 1);
        for (int x = 0; x < width; ++x) {
            const RGB& p = picture.row(0)[x];
            const RGB& e = c.expected[x];
            // The int conversions print the channels as numbers; as bytes they would come out as
            // characters.
            EXPECT_EQ(p, e) << "pixel " << x << ": " << int(p.x) << "," << int(p.y) << ","
                            << int(p.z);
        }
        Bitmap<DWORD> words = PNGFileFormat<DWORD>().load(fileAt(path));
        const RGB& e = c.expected[0];
        EXPECT_EQ(words.row(0)[0], DWORD(e.x) << 16 | DWORD(e.y) << 8 | e.z);
    }
}

} // namespace
