/*
 * Checks the path from colour plane to signal to picture to saved files by working out the
 * expected values again from the table and the decoder. The tests start from a synthetic plane
 * handed to setColourPlane, which also builds the table and sets the decoder's burst, so the
 * fixture only has to connect the objects. Later steps change a colour, the card flag or the
 * decoder settings and check that the next update or save follows.
 */
#include "ntsc/composite_signal.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/png_file_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class CompositeSignalTest : public testing::Test {
protected:
    void SetUp() override {
        signal.table = &table;
        signal.decoder = &decoder;
    }

    // A plane whose colours change along the row and between rows.
    static Bitmap<Byte> plane(int width, int height) {
        // Adding x / 3 breaks up the regular step of 7, and y * 3 shifts the rows against each
        // other. At (5, 1) the sum is 35 + 3 + 1 = 39, which the mask turns into colour 7.
        Bitmap<Byte> colours(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                colours.pixel(x, y) = static_cast<Byte>((x * 7 + y * 3 + x / 3) & 15);
        return colours;
    }

    // Returns a copy, so a row kept from before an update still holds the old samples afterwards.
    static std::vector<Byte> rowOf(const Bitmap<Byte>& bitmap, int y) {
        return std::vector<Byte>(bitmap.row(y), bitmap.row(y) + bitmap.width());
    }

    // The signal keeps plain pointers to the table and decoder; declared after them, it is
    // destroyed before them.
    CompositeTable table;
    NTSCDecoder decoder;
    CompositeSignal signal;
};

TEST_F(CompositeSignalTest, SizesFollowThePlane) {
    struct Case {
        int width, height;
    };
    // Width 8 is the narrowest plane that still gives a pixel: 7 samples, 1 pixel. Width 654 gives
    // 653 samples and 647 pixels.
    for (Case c : {Case{20, 3}, Case{8, 2}, Case{654, 5}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        signal.setColourPlane(plane(c.width, c.height));
        EXPECT_EQ(signal.signalPlane.width(), c.width - 1);
        EXPECT_EQ(signal.signalPlane.height(), c.height);
        EXPECT_EQ(signal.signalPlane.stride(), c.width - 1);
        Bitmap<DWORD> picture = signal.decoded();
        EXPECT_EQ(picture.width(), c.width - 7);
        EXPECT_EQ(picture.height(), 2 * c.height);
    }
}

TEST_F(CompositeSignalTest, SamplesAreTableLevelsOfAdjacentColours) {
    Bitmap<Byte> colours = plane(30, 4);
    signal.setColourPlane(colours);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 29; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            int level = table.level(colours.pixel(x, y), colours.pixel(x + 1, y), (x + 1) & 3);
            EXPECT_EQ(signal.signalPlane.pixel(x, y), level & 0xff);
        }
    // The plane is shared: the matcher's changes are seen by the next update.
    colours.pixel(5, 1) = 9;
    // The pixel just changed held colour 7 and is now 9. It is the right-hand colour of sample 4,
    // which sounds at phase (4 + 1) mod 4 = 1, hence the arguments below.
    signal.updateSignal();
    EXPECT_EQ(signal.signalPlane.pixel(4, 1), table.level(colours.pixel(4, 1), 9, 1) & 0xff);
}

TEST_F(CompositeSignalTest, EqualRowsGiveEqualSignalAndDoubledLines) {
    Bitmap<Byte> colours = plane(24, 3);
    for (int x = 0; x < 24; ++x)
        colours.pixel(x, 2) = colours.pixel(x, 0);
    signal.setColourPlane(colours);
    EXPECT_EQ(rowOf(signal.signalPlane, 0), rowOf(signal.signalPlane, 2));
    EXPECT_NE(rowOf(signal.signalPlane, 0), rowOf(signal.signalPlane, 1));
    Bitmap<DWORD> picture = signal.decoded();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            EXPECT_EQ(picture.pixel(x, 2 * y), picture.pixel(x, 2 * y + 1));
            EXPECT_EQ(picture.pixel(x, 0), picture.pixel(x, 4));
        }
}

TEST_F(CompositeSignalTest, PixelsDecodeSevenSamplesCentredOnTheirColumn) {
    signal.setColourPlane(plane(40, 1));
    Bitmap<DWORD> picture = signal.decoded();
    const Byte* s = signal.signalPlane.row(0);
    // Restates the conversion to a byte separately from the code under test: the cast drops the
    // fraction, so 254.9 gives 254, while negative values give 0.
    auto clamp = [](double v) { return v < 0 ? 0u : v >= 255 ? 255u : DWORD(int(v)); };
    for (int j = 0; j < picture.width(); ++j) {
        NTSCColour c = decoder.decodeSamples(s + j, (j + 1) & 3);
        DWORD expected = (clamp(c.red) << 16) | (clamp(c.green) << 8) | clamp(c.blue);
        EXPECT_EQ(picture.pixel(j, 0), expected) << j;
    }
    // A picture of the right size is reused, one of another size replaced.
    Bitmap<DWORD> reused(picture.width(), picture.height());
    // An unchanged data pointer after decode shows that the pixels were written in place and not
    // into a new bitmap.
    DWORD* pixels = reused.data();
    signal.decode(reused);
    EXPECT_EQ(reused.data(), pixels);
    EXPECT_EQ(reused.pixel(3, 1), picture.pixel(3, 1));
    Bitmap<DWORD> wrong(3, 3);
    signal.decode(wrong);
    EXPECT_EQ(wrong.width(), picture.width());
    EXPECT_EQ(wrong.height(), picture.height());
}

TEST_F(CompositeSignalTest, OneUpdateFollowsTheCardSwitch) {
    Bitmap<Byte> colours = plane(50, 2);
    signal.setColourPlane(colours);
    std::vector<Byte> oldRow = rowOf(signal.signalPlane, 0);

    table.newCGA = true;
    signal.updateSignal();

    // Builds the expected state from scratch with the flag set before the first build, so anything
    // left over from the old card in the updated table or decoder would show as a difference.
    CompositeTable fresh;
    fresh.newCGA = true;
    fresh.build();
    NTSCDecoder reference;
    unsigned char burst[4];
    fresh.burst(burst);
    reference.calculateBurst(burst);
    // Exact comparison is fair here, since both decoders have default settings and run the same
    // calculation on what should be the same burst.
    EXPECT_EQ(decoder.chromaGainI, reference.chromaGainI);
    EXPECT_EQ(decoder.chromaGainQ, reference.chromaGainQ);
    for (int x = 0; x < 49; ++x)
        EXPECT_EQ(signal.signalPlane.pixel(x, 0),
                  fresh.level(colours.pixel(x, 0), colours.pixel(x + 1, 0), (x + 1) & 3) & 0xff);
    EXPECT_NE(rowOf(signal.signalPlane, 0), oldRow); // the cards do differ
}

// Gives a test its own directory, named after the random seed and the test, and removes it with
// its contents at the end of the scope. Leftovers under the same name are deleted before it is
// created.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        path =
            std::filesystem::temp_directory_path() /
            ("torvane_signal_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TemporaryDirectory() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

TEST_F(CompositeSignalTest, SaveWritesTheDecodingOfTheSavedSignal) {
    // Declared first so that it is destroyed last: the raw file stream below is closed before the
    // directory is removed.
    TemporaryDirectory directory;
    Bitmap<Byte> colours = plane(27, 3);
    signal.setColourPlane(colours);
    Bitmap<DWORD> shownBefore = signal.decoded();

    // The settings change after the last picture was made; the saved
    // picture must use the decoder as it is at the end.
    decoder.hue = 40;
    decoder.contrast = 1.3;
    std::string name = (directory.path / "pic_out.png").string();
    signal.save(String(name));

    std::ifstream raw(name + ".ntsc", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)),
                            std::istreambuf_iterator<char>());
    // The 27 x 3 plane gives 26 samples a row with no padding between rows, 78 bytes in all, so
    // byte y * 26 + x is sample x of row y.
    ASSERT_EQ(bytes.size(), 26u * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 26; ++x)
            EXPECT_EQ(static_cast<Byte>(bytes[y * 26 + x]), signal.signalPlane.pixel(x, y));

    // The PNG is read back as byte triples, x being red, y green and z blue, and packed again
    // below to compare with the decoder's pixels.
    Bitmap<Vector3<Byte>> saved =
        PNGFileFormat<Vector3<Byte>>().load(FileSystemObject(String(name)));
    ASSERT_EQ(saved.width(), 20);
    ASSERT_EQ(saved.height(), 6);
    Bitmap<DWORD> expected = signal.decoded();
    bool differsFromEarlier = false;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) {
            Vector3<Byte> p = saved.pixel(x, y);
            DWORD pixel = (DWORD(p.x) << 16) | (DWORD(p.y) << 8) | p.z;
            EXPECT_EQ(pixel, expected.pixel(x, y));
            differsFromEarlier |= pixel != shownBefore.pixel(x, y);
        }
    // Without this the comparison could pass on a picture made with the earlier settings, if hue
    // and contrast happened to change nothing.
    EXPECT_TRUE(differsFromEarlier);
}

} // namespace
