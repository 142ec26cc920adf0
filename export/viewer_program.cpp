/*
 * Joins the viewer's machine code and a data block serialised from the DosScreen into one program
 * image. The block follows the code without padding, and its field order and widths must stay in
 * step with what that code reads.
 */
#include "export/viewer_program.h"

#include "export/dos_refusal.h"
#include "export/dos_screen.h"
#include "support/string.h"

#include <string>

namespace {

void putLittleEndian(std::vector<Byte>& out, int value) {
    out.push_back(static_cast<Byte>(value & 0xFF));
    out.push_back(static_cast<Byte>((value >> 8) & 0xFF));
}

// A .COM program is loaded at offset 100h of its segment and DOS puts the stack at the top of
// the same segment: keep a kilobyte of it free.
constexpr std::size_t largestProgram = 0x10000 - 0x100 - 0x400;

} // namespace

std::vector<Byte> viewerDataBlock(const DosScreen& screen) {
    std::vector<Byte> block;
    // The fixed part is 22 bytes: 2 registers, 16 CRTC values and two words of counts. Each change
    // takes 4 more, so with 2 changes the memory starts at offset 30.
    block.reserve(22 + 4 * screen.changes.size() + screen.memory.size());
    block.push_back(screen.modeControl);
    block.push_back(screen.colourSelect);
    block.insert(block.end(), screen.crtc.begin(), screen.crtc.end());
    putLittleEndian(block, static_cast<int>(screen.memory.size()));
    putLittleEndian(block, static_cast<int>(screen.changes.size()));
    for (const ScanlineChange& change : screen.changes) {
        putLittleEndian(block, change.scanline);
        block.push_back(change.modeControl);
        block.push_back(change.colourSelect);
    }
    block.insert(block.end(), screen.memory.begin(), screen.memory.end());
    return block;
}

std::vector<Byte> viewerProgram(const DosScreen& screen) {
    std::vector<Byte> program = viewerCode();
    std::vector<Byte> block = viewerDataBlock(screen);
    program.insert(program.end(), block.begin(), block.end());
    // The limit is 65536 - 256 - 1024 = 64256 bytes for code and block together; exactly that many
    // still pass.
    if (program.size() > largestProgram)
        throw DosRefusal(String("the DOS viewer would be " + std::to_string(program.size()) +
                                " bytes, more than a .COM program can hold"));
    return program;
}
