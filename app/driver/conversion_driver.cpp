/*
 * Takes a picture from file to output files through objects that the caller owns, so data passes
 * between the stages inside the matcher and the signal. The picture is fitted and normalised on
 * loading, and the matcher needs its table, decoder, picture and any ROM before it is initialised.
 * The output functions pair each file name with a writer in an OutputSet, and nothing is meant to
 * appear under its final name until that set is committed.
 */
#include "app/driver/conversion_driver.h"

#include "app/driver/normalise_picture.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/match_observer.h"
#include "model/ntsc_decoder.h"
#include "ntsc/colour_statistics.h"
#include "ntsc/composite_signal.h"
#include "picture/picture_reader.h"
#include "support/encoding.h"
#include "support/exception.h"
#include "support/file_system_object.h"
#include "support/output_set.h"

void setUpTelevision(CompositeTable& table, NTSCDecoder& decoder) {
    table.build();
    // The burst is read out of the table, so build has to come first, and newCGA must be set
    // before either. The decoder's gains are worked out last, from these four samples.
    unsigned char burst[4];
    table.burst(burst);
    decoder.calculateBurst(burst);
}

Bitmap<Vector3<Byte>> loadPicture(const String& fileName) {
    // The default FrameSize matters only for a picture too large to scan, which is then contained
    // in it. The null note means that this happens without a message.
    return loadPicture(fileName, FitMode::automatic, FrameSize(), nullptr);
}

Bitmap<Vector3<Byte>> loadPicture(const String& fileName, FitMode fit, FrameSize frame,
                                  String* note) {
    Bitmap<Vector3<Byte>> picture =
        readPicture(userFileSystemObject(fileName, String("input picture")));
    if (fit == FitMode::automatic) {
        // The question is asked with the size as read, because normalising can change it: a 320 by
        // 200 picture comes back as 640 by 200.
        if (normalisedSizeScans(picture.width(), picture.height()))
            return normalisePicture(picture);
        if (note != nullptr)
            *note = messageText(fileName) + " is " + Decimal(picture.width()) + " by " +
                    Decimal(picture.height()) +
                    " pixels, more than the card can scan: fitted into " + Decimal(frame.width) +
                    " by " + Decimal(frame.height) +
                    " keeping its shape (--fit contain; --fit off keeps the picture as it is)";
        // From here the picture is handled as if contain had been asked for, so fitting still
        // comes before normalising.
        fit = FitMode::contain;
    }
    if (fit != FitMode::off)
        picture = fitPicture(picture, fit, frame);
    return normalisePicture(picture);
}

void checkPictureSize(const Bitmap<Vector3<Byte>>& picture, const CGAMatcher& matcher,
                      const String& name) {
    // Indexed by the numeric value of Mode, so the names must stay in the order of the enumerators
    // and a new mode needs an entry here.
    static const char* const modeNames[] = {"40-column text", "80-column text", "1bpp graphics",
                                            "2bpp graphics", "the \"Auto\" mode"};
    using Mode = MatcherSettings::Mode;
    const MatcherSettings& settings = matcher.settings();
    int mode = static_cast<int>(settings.mode);
    bool graphics = !settings.usesRom();
    int samples = settings.mode == Mode::text80 || settings.mode == Mode::automatic ? 8 : 16;
    // A mode without the ROM needs one scanline. Otherwise characterHeight is the number of
    // scanlines, except that doubledHeight is a marker counted as 2.
    int lines = graphics ? 1
                : settings.characterHeight != MatcherSettings::doubledHeight
                    ? settings.characterHeight
                    : 2;
    // Both limits must hold. With 40-column text and a character height of 8, a 640 by 4 picture
    // passes on width (16) but is refused on height.
    if (picture.width() >= samples && picture.height() >= lines)
        return;
    throw Exception(messageText(name) + " is too small for " + modeNames[mode] +
                    ": one position needs " + Decimal(samples) + " samples by " + Decimal(lines) +
                    (lines == 1 ? " scanline" : " scanlines") + ", the picture gives " +
                    Decimal(picture.width()) + " by " + Decimal(picture.height()));
}

void startConversion(CGAMatcher& matcher, CompositeTable& table, NTSCDecoder& decoder,
                     MatchObserver& observer, const Bitmap<Vector3<Byte>>& picture,
                     RomLoading romLoading) {
    matcher.setTelevision(&table, &decoder);
    matcher.setInput(picture);
    // A failed load throws from here, before the observer is set and before any matching starts.
    if (romLoading == RomLoading::always || matcher.modeNeedsRom())
        matcher.loadRom();
    matcher.setObserver(&observer);
    // Kept last because it can start the match, which relies on everything handed over above.
    matcher.initialise();
}

void finalUpdate(CompositeSignal& signal, ColourStatistics& statistics) {
    signal.updateSignal();
    // The statistics are refreshed before autoAdjust so that the adjustment acts on current
    // figures.
    statistics.updateStatistics();
    statistics.autoAdjust();
}

namespace {

// Shared by the early check and the real output so that both refuse the same names. The ROM is
// protected in every mode, even one that never loads it.
void protectInputs(OutputSet& outputs, const String& inputName, const CGAMatcher& matcher) {
    outputs.protect(userFileSystemObject(inputName, String("input picture")),
                    String("input picture"));
    outputs.protect(matcher.romFile(), String("character ROM"));
}

} // namespace

void checkOutputNames(const String& base, const String& inputName, const CGAMatcher& matcher) {
    OutputSet outputs;
    // These suffixes must match those in addOutputs. The palettes name is included
    // unconditionally, since whether it will be written depends on a match that has not run yet.
    // The writers are empty because this set is checked and never committed.
    for (const char* suffix :
         {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi", "_out.palettes"})
        outputs.add(base + suffix, [](const Handle&) {});
    protectInputs(outputs, inputName, matcher);
    outputs.check();
}

void addOutputs(OutputSet& outputs, const String& base, const String& inputName,
                CompositeSignal& signal, CGAMatcher& matcher) {
    protectInputs(outputs, inputName, matcher);
    String picture = base + "_out.png";
    // The writers may be called after this function has returned. They refer to the caller's
    // signal and matcher, so both must stay alive until the set is committed.
    outputs.add(picture, [&](const Handle& file) { signal.savePicture(file); });
    outputs.add(picture + ".ntsc", [&](const Handle& file) { signal.saveSignal(file); });
    outputs.add(base + "_out.dat", [&](const Handle& file) { matcher.saveVRAM(file); });
    outputs.add(base + "_out.rgbi", [&](const Handle& file) { matcher.saveRGBI(file); });
    // Written only when the match chose between several options per row group.
    String palettes = base + "_out.palettes";
    if (matcher.searchesSeveralOptions())
        outputs.add(palettes, [&](const Handle& file) { matcher.savePalettes(file); });
    else
        outputs.removeStale(palettes);
}

std::vector<String> writeOutputs(const String& base, const String& inputName,
                                 CompositeSignal& signal, CGAMatcher& matcher) {
    OutputSet outputs;
    addOutputs(outputs, base, inputName, signal, matcher);
    outputs.commit();
    return outputs.names();
}
