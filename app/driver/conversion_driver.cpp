#include "app/driver/conversion_driver.h"

#include "app/driver/normalise_picture.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/composite_signal.h"
#include "picture/picture_reader.h"
#include "support/file_system_object.h"

void setUpTelevision(CompositeTable& table, NTSCDecoder& decoder) {
    table.build();
    unsigned char burst[4];
    table.burst(burst);
    decoder.calculateBurst(burst);
}

Bitmap<Vector3<Byte>> loadPicture(const String& fileName) {
    return loadPicture(fileName, FitMode::automatic, FrameSize(), nullptr);
}

Bitmap<Vector3<Byte>> loadPicture(const String& fileName, FitMode fit, FrameSize frame,
                                  String* note) {
    Bitmap<Vector3<Byte>> picture = readPicture(FileSystemObject(fileName));
    if (fit == FitMode::automatic) {
        if (normalisedSizeScans(picture.width(), picture.height()))
            return normalisePicture(picture);
        if (note != nullptr)
            *note = fileName + " is " + Decimal(picture.width()) + " by " +
                    Decimal(picture.height()) +
                    " pixels, more than the card can scan: fitted into " + Decimal(frame.width) +
                    " by " + Decimal(frame.height) +
                    " keeping its shape (--fit contain; --fit off keeps the picture as it is)";
        fit = FitMode::contain;
    }
    if (fit != FitMode::off)
        picture = fitPicture(picture, fit, frame);
    return normalisePicture(picture);
}

void startConversion(CGAMatcher& matcher, CompositeTable& table, NTSCDecoder& decoder,
                     MatchObserver& observer, const Bitmap<Vector3<Byte>>& picture,
                     RomLoading romLoading) {
    matcher.table = &table;
    matcher.decoder = &decoder;
    matcher.setInput(picture);
    if (romLoading == RomLoading::always || matcher.modeNeedsRom())
        matcher.loadRom();
    matcher.window = &observer;
    matcher.initialise();
}

void finalUpdate(CompositeSignal& signal, ColourStatistics& statistics) {
    signal.updateSignal();
    statistics.updateStatistics();
    statistics.autoAdjust();
}

std::vector<String> writeOutputs(const String& base, CompositeSignal& signal, CGAMatcher& matcher) {
    std::vector<String> written;
    String picture = base + "_out.png";
    signal.save(picture);
    written.push_back(picture);
    written.push_back(picture + ".ntsc");
    String vram = base + "_out.dat";
    matcher.saveVRAM(vram);
    written.push_back(vram);
    String rgbi = base + "_out.rgbi";
    matcher.saveRGBI(rgbi);
    written.push_back(rgbi);
    // Written only when the match chose between several options per row group.
    String palettes = base + "_out.palettes";
    matcher.savePalettes(palettes);
    if (matcher.searchesSeveralOptions())
        written.push_back(palettes);
    return written;
}
