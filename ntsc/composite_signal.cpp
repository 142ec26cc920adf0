/*
 * Turns rows of 4-bit colours into composite samples by table lookup, and those samples into a
 * line-doubled RGB picture that is returned or saved. Data runs from colourPlane through
 * signalPlane to the picture. The table and decoder pointers must be set before setColourPlane,
 * which sizes signalPlane and fills it. Later changes to the colours or the table reach the
 * samples when updateSignal or updateRows runs.
 */
#include "ntsc/composite_signal.h"

#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "support/file_system_object.h"
#include "support/handle.h"
#include "support/png_file_format.h"

#include <algorithm>

void decodeSignal(const NTSCDecoder& decoder, const Bitmap<Byte>& signal,
                  const Bitmap<DWORD>& picture) {
    decodeSignalRows(decoder, signal, picture, 0, signal.height());
}

void decodeSignalRows(const NTSCDecoder& decoder, const Bitmap<Byte>& signal,
                      const Bitmap<DWORD>& picture, int first, int end) {
    // A pixel needs seven samples, so a row gives six fewer pixels than samples; with six samples
    // or fewer the loop over j does not run.
    int width = signal.width() - 6;
    first = std::max(first, 0);
    end = std::min(end, signal.height());
    for (int y = first; y < end; ++y) {
        const Byte* s = signal.row(y);
        DWORD* upper = picture.row(2 * y);
        DWORD* lower = picture.row(2 * y + 1);
        for (int j = 0; j < width; ++j) {
            NTSCColour c = decoder.decodeSamples(s + j, (j + 1) & 3);
            DWORD pixel = (DWORD(clampedByte(c.red)) << 16) | (DWORD(clampedByte(c.green)) << 8) |
                          clampedByte(c.blue);
            upper[j] = pixel;
            lower[j] = pixel;
        }
    }
}

void CompositeSignal::setColourPlane(const Bitmap<Byte>& plane) {
    colourPlane = plane;
    // An empty plane must not ask for a width of -1.
    signalPlane = Bitmap<Byte>(plane.width() > 0 ? plane.width() - 1 : 0, plane.height());
    updateSignal();
}

void CompositeSignal::updateSignal() {
    table->build();
    std::uint8_t burst[4];
    table->burst(burst);
    decoder->calculateBurst(burst);
    updateRows(0, signalPlane.height());
}

void CompositeSignal::updateRows(int first, int end) {
    // The index packs the left colour from bit 6, the right one from bit 2 and the phase in the
    // low two bits: colours 9 then 5 at x = 2 give 576 + 20 + 3 = 599. Reading c[x + 1] stays
    // inside the row because the signal is one column narrower than the colour plane.
    const int* levels = table->levels;
    int width = signalPlane.width();
    first = std::max(first, 0);
    end = std::min(end, signalPlane.height());
    for (int y = first; y < end; ++y) {
        const Byte* c = colourPlane.row(y);
        Byte* s = signalPlane.row(y);
        // Column x + 1 follows column x and sounds at phase (x + 1) mod 4.
        for (int x = 0; x < width; ++x)
            s[x] = static_cast<Byte>(
                levels[((c[x] & 15) << 6) | ((c[x + 1] & 15) << 2) | ((x + 1) & 3)]);
    }
}

// The storage test also replaces a picture that has no pixels yet although its size matches.
void CompositeSignal::decode(Bitmap<DWORD>& picture) const {
    if (picture.width() != decodedWidth() || picture.height() != decodedHeight() ||
        picture.storage().get() == nullptr)
        picture = Bitmap<DWORD>(decodedWidth(), decodedHeight());
    decodeSignal(*decoder, signalPlane, picture);
}

Bitmap<DWORD> CompositeSignal::decoded() const {
    Bitmap<DWORD> picture(decodedWidth(), decodedHeight());
    decodeSignal(*decoder, signalPlane, picture);
    return picture;
}

void CompositeSignal::save(const String& name) {
    savePicture(FileSystemObject(name).openWrite());
    saveSignal(FileSystemObject(name + ".ntsc").openWrite());
}

void CompositeSignal::savePicture(const Handle& file) {
    // The picture is decoded here from the signal being saved, so the two
    // files always agree, whatever was last shown.
    std::uint8_t burst[4];
    table->burst(burst);
    decoder->calculateBurst(burst);
    PNGFileFormat<DWORD>::save(decoded(), file);
}

void CompositeSignal::saveSignal(const Handle& file) const {
    file.write(signalPlane.data(), signalPlane.height() * signalPlane.stride());
}
