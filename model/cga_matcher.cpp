#include "model/cga_matcher.h"

#include "model/refine_search.h"
#include "support/encoding.h"
#include "support/exception.h"

// The object, its input, the character ROM and candidate rendering. The
// conversions live in cga_quantise.cpp and cga_match.cpp, the data files in
// cga_data_files.cpp.

namespace {

// First colour of pixel values 1 to 3 for each 2bpp palette index (the
// value v shows colour base + 2v).
const int paletteBase[4] = {0, 8, 1, 9};

constexpr int romSize = 8192;
constexpr int fontOffset = 6144;

// What a file plainly is, from its first bytes, when that is a picture or archive format.
const char* knownFormat(const String& contents) {
    struct Signature {
        const char* bytes;
        int length;
        const char* format;
    };
    static const Signature signatures[] = {
        {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
        {"\xff\xd8\xff", 3, "a JPEG picture"},
        {"GIF8", 4, "a GIF picture"},
        {"RIFF", 4, "a RIFF (WebP, WAV) file"},
        {"PK\x03\x04", 4, "a zip archive"},
        {"\x1f\x8b", 2, "a gzip archive"},
    };
    for (const Signature& signature : signatures) {
        if (contents.length() < signature.length)
            continue;
        bool same = true;
        for (int i = 0; i < signature.length; ++i)
            same = same && contents[i] == static_cast<Byte>(signature.bytes[i]);
        if (same)
            return signature.format;
    }
    return nullptr;
}

} // namespace

CGAMatcher::CGAMatcher() : skipTable(256) {}

CGAMatcher::~CGAMatcher() = default;

void CGAMatcher::setSettings(const MatcherSettings& settings) {
    settings.validate();
    settings_ = settings;
    if (settings.match != MatcherSettings::Match::automatic) {
        decided_ = true;
        matchOn_ = settings.match == MatcherSettings::Match::on;
    }
}

void CGAMatcher::setTelevision(CompositeTable* tableObject, NTSCDecoder* decoderObject) {
    table = tableObject;
    decoder = decoderObject;
}

void CGAMatcher::setInput(const Bitmap<Vector3<Byte>>& input) {
    // A match of an earlier picture cannot go on over this one's planes.
    active = false;
    picture = input;
    width = input.width();
    height = input.height();
    colourPlane_ = Bitmap<Byte>(width + 14, height);
    paddedPicture = Bitmap<Vector3<Byte>>(width + 11, height);
    paddedPicture.fill(Vector3<Byte>(0, 0, 0));
    paddedPicture.subBitmap(5, 0, width, height).copyFrom(picture);
    rowOptions_ = Array<int>(height);
}

void CGAMatcher::initialise() {
    if (matchOn_)
        startMatch();
    else
        quantise();
}

void CGAMatcher::setRomFile(const FileSystemObject& file) {
    romFileObject = file;
    rom = String();
}

FileSystemObject CGAMatcher::romFile() const {
    if (romFileObject.valid())
        return romFileObject;
    return FileSystemObject(String("5788005.u33"));
}

void CGAMatcher::loadRom() {
    if (romLoaded())
        return;
    FileSystemObject file = romFile();
    String contents = file.contents();
    String name = messageText(file.path());
    // A picture or an archive given by mistake would pass for glyphs of noise.
    if (const char* format = knownFormat(contents))
        throw Exception("Character ROM file " + name + " is " + format + ", not a ROM image");
    // Glyphs are read up to byte 8191: a shorter file is not a ROM image. The card's ROM is an
    // 8 KB part, and its dumps are 8192 bytes: any other size is some other file.
    if (contents.length() < romSize) {
        throw Exception("Character ROM file " + name + " is too short: " +
                        Decimal(contents.length()) + " bytes, a ROM image has 8192");
    }
    if (contents.length() != romSize) {
        throw Exception("Character ROM file " + name + " is " + Decimal(contents.length()) +
                        " bytes, not a ROM image: a ROM image has 8192");
    }
    rom = contents;
}

void CGAMatcher::renderCandidate(Byte* out, int candidate, int line) {
    renderCandidate(currentOption, out, candidate, line);
}

void CGAMatcher::renderCandidate(int option, Byte* out, int candidate, int line) {
    if (option >= 80)
        loadRom();
    drawCandidate(option, out, candidate, line);
}

void CGAMatcher::drawCandidate(int option, Byte* out, int candidate, int line) const {
    if (option < 64) {
        Byte background = static_cast<Byte>(option & 15);
        int base = paletteBase[option >> 4];
        for (int pixel = 0; pixel < 2; ++pixel) {
            int value = (candidate >> (2 - 2 * pixel)) & 3;
            Byte colour = value == 0 ? background : static_cast<Byte>(base + 2 * value);
            out[2 * pixel] = colour;
            out[2 * pixel + 1] = colour;
        }
        return;
    }
    if (option < 80) {
        Byte foreground = static_cast<Byte>(option & 15);
        for (int k = 0; k < 4; ++k)
            out[k] = ((candidate >> (3 - k)) & 1) != 0 ? foreground : 0;
        return;
    }
    int glyphLine = settings_.characterHeight != MatcherSettings::doubledHeight ? line : 0;
    int glyph = rom[fontOffset + 8 * (candidate & 255) + glyphLine];
    int attribute = (candidate >> 8) & 255;
    Byte foreground = static_cast<Byte>(attribute & 15);
    Byte background = static_cast<Byte>((attribute >> 4) & 15);
    int width = option == 80 ? 2 : 1;
    for (int bit = 0; bit < 8; ++bit) {
        Byte colour = ((glyph << bit) & 0x80) != 0 ? foreground : background;
        for (int k = 0; k < width; ++k)
            out[bit * width + k] = colour;
    }
}
