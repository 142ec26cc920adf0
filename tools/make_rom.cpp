// Builds a stand-in character ROM image for tests and the demo.
//
// Users bring a dump of the card's own ROM. For tests we take the classic 8x8
// code page 437 font out of a free VGA BIOS image (Debian's seabios package),
// found by its content: glyph 0 (eight zero bytes) followed by the smiley.
// The 8192-byte image carries the font at bytes 6144..8191, the rest zero.
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s VGABIOS.bin OUTPUT.u33\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "Cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> bios((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    const std::array<unsigned char, 16> start = {0,    0,    0,    0,    0,    0,    0,    0,
                                                 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
    size_t found = bios.size();
    for (size_t i = 0; i + 2048 <= bios.size(); ++i) {
        if (std::memcmp(&bios[i], start.data(), start.size()) == 0) {
            found = i;
            break;
        }
    }
    if (found == bios.size()) {
        std::fprintf(stderr, "No 8x8 font found in %s\n", argv[1]);
        return 1;
    }
    const unsigned char* font = &bios[found];
    // Spot checks: 'A', the full block and the left half block.
    const unsigned char a[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    bool ok = std::memcmp(font + 8 * 65, a, 8) == 0;
    for (int g = 0; g < 8; ++g)
        ok = ok && font[8 * 219 + g] == 0xFF && font[8 * 221 + g] == 0xF0;
    if (!ok) {
        std::fprintf(stderr, "The font found in %s is not code page 437\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> rom(8192, 0);
    std::memcpy(&rom[6144], font, 2048);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    if (!out) {
        std::fprintf(stderr, "Cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
