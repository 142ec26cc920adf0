/*
 * Checks the viewer program and the BSAVE image byte by byte, and which screens BASIC can show.
 * The tests start from sampleScreen and alter only the fields they are about, so no match has to
 * run. Offsets and header bytes are written out as numbers, so a change of layout fails here.
 */
#include "export/viewer_program.h"

#include "export/bsave_image.h"
#include "export/dos_refusal.h"
#include "export/dos_screen.h"

#include <gtest/gtest.h>

namespace {

DosScreen sampleScreen() {
    DosScreen screen;
    screen.modeControl = DosScreen::graphics320Mode;
    screen.colourSelect = 0x31;
    for (int i = 0; i < 16; ++i)
        screen.crtc[i] = static_cast<Byte>(0xC0 + i);
    screen.changes = {{3, 0x0A, 0x22}, {260, 0x1A, 0x0F}};
    screen.memory.resize(16384);
    // As 13 is odd, any 256 neighbouring bytes all differ, so a copy shifted by a few bytes cannot
    // compare equal.
    for (std::size_t i = 0; i < screen.memory.size(); ++i)
        screen.memory[i] = static_cast<Byte>(i * 13 + 5);
    return screen;
}

// Low byte first: the bytes 04h 01h give 4 + 256 = 260.
int word(const std::vector<Byte>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8;
}

TEST(ViewerProgram, TheDataBlockFollowsTheCodeInTheLayoutTheViewerReads) {
    DosScreen screen = sampleScreen();
    std::vector<Byte> program = viewerProgram(screen);
    const std::vector<Byte>& code = viewerCode();
    ASSERT_GT(code.size(), 0u);
    ASSERT_EQ(program.size(), code.size() + 22 + 2 * 4 + 16384);
    EXPECT_TRUE(std::equal(code.begin(), code.end(), program.begin()));

    std::size_t d = code.size();
    EXPECT_EQ(program[d], 0x0A);
    EXPECT_EQ(program[d + 1], 0x31);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(program[d + 2 + i], 0xC0 + i);
    EXPECT_EQ(word(program, d + 18), 16384);
    EXPECT_EQ(word(program, d + 20), 2);
    EXPECT_EQ(word(program, d + 22), 3);
    EXPECT_EQ(program[d + 24], 0x0A);
    EXPECT_EQ(program[d + 25], 0x22);
    EXPECT_EQ(word(program, d + 26), 260); // scanline numbers are whole words
    EXPECT_EQ(program[d + 28], 0x1A);
    EXPECT_EQ(program[d + 29], 0x0F);
    EXPECT_TRUE(std::equal(screen.memory.begin(), screen.memory.end(), program.begin() + d + 30));
}

TEST(ViewerProgram, AProgramLargerThanASegmentIsRefused) {
    DosScreen screen = sampleScreen();
    // Over the limit of 64256 bytes by itself, so the result does not depend on the size of the
    // machine code.
    screen.memory.resize(70000);
    EXPECT_THROW(viewerProgram(screen), DosRefusal);
}

TEST(BsaveImage, HeaderNamesTheScreenSegmentAndTheLength) {
    DosScreen screen = sampleScreen();
    screen.memory.resize(4000);
    std::vector<Byte> image = bsaveImage(screen);
    ASSERT_EQ(image.size(), 7u + 4000);
    // 4000 is 0FA0h, stored as A0h 0Fh; the segment B800h likewise becomes 00h B8h, and the offset
    // is zero.
    EXPECT_EQ(std::vector<Byte>(image.begin(), image.begin() + 7),
              (std::vector<Byte>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
    EXPECT_TRUE(std::equal(screen.memory.begin(), screen.memory.end(), image.begin() + 7));
}

TEST(BsaveImage, BasicShowsOnlyScreensOfOneSettingWithTheBiosSetUp) {
    DosScreen graphics = sampleScreen();
    // The six values left out become zero, which does not matter to biosCRTC: it compares R0 to R9
    // only.
    graphics.crtc = {0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01};
    EXPECT_FALSE(bsaveShows(graphics)); // its register changes
    graphics.changes.clear();
    EXPECT_TRUE(bsaveShows(graphics));
    EXPECT_EQ(basicLoader(graphics, "CAT.BSV"),
              "SCREEN 1,0: OUT &H3D8,&H0A: OUT &H3D9,&H31: DEF SEG=&HB800: "
              "BLOAD \"CAT.BSV\",0: A$=INPUT$(1)");

    // Copied after the changes were cleared, so the CRTC set-up is the only thing left that can
    // rule the text screen out.
    DosScreen text = graphics;
    text.modeControl = DosScreen::text40Mode;
    EXPECT_FALSE(bsaveShows(text)); // 100 rows of two scanlines: not the BIOS's 25
    text.crtc = {0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07};
    EXPECT_TRUE(bsaveShows(text));
    EXPECT_EQ(basicLoader(text, "T.BSV").substr(0, 21), "SCREEN 0,1: WIDTH 40:");
}

} // namespace
