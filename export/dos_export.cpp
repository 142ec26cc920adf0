/*
 * Turns a finished match into at most two entries of the output set, or into a refusal. One
 * DosScreen is derived from the matcher and both files are written from it. The screen and the
 * program, whose making can throw a DosRefusal, are built before the first add, so a refused
 * picture queues neither file.
 */
#include "export/dos_export.h"

#include "export/bsave_image.h"
#include "export/dos_refusal.h"
#include "export/dos_screen.h"
#include "export/viewer_program.h"
#include "support/handle.h"
#include "support/output_set.h"

namespace {

// The closure owns the bytes, so the writer still works after the vectors of addDosOutputs are
// gone.
OutputSet::Writer bytesWriter(std::vector<Byte> bytes) {
    return [bytes = std::move(bytes)](const Handle& file) {
        file.write(bytes.data(), static_cast<int>(bytes.size()));
    };
}

std::string leafName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether DOS can name the file as it is: at most 8 characters, a dot and the extension.
bool dosName(const std::string& leaf) {
    auto dot = leaf.find('.');
    // The index of the first dot is the length of the name before it: pic_out.com has its dot at 7
    // and passes, photo_out.com at 9 and fails. A second dot fails too.
    return dot != std::string::npos && dot >= 1 && dot <= 8 &&
           leaf.find('.', dot + 1) == std::string::npos;
}

} // namespace

DosExport addDosOutputs(OutputSet& outputs, const String& base, const CGAMatcher& matcher) {
    DosExport result;
    String com = base + "_out.com";
    String bsv = base + "_out.bsv";
    DosScreen screen;
    std::vector<Byte> program;
    try {
        screen = DosScreen::fromMatch(matcher);
        program = viewerProgram(screen);
    } catch (const DosRefusal& refusal) {
        outputs.removeStale(com);
        outputs.removeStale(bsv);
        result.refusal = refusal.message();
        return result;
    }
    outputs.add(com, bytesWriter(std::move(program)));
    std::string comLeaf = leafName(com.toStdString());
    if (dosName(comLeaf))
        result.notes.push_back("In DOSBox: dosbox -machine cga " + com.toStdString());
    else
        result.notes.push_back("DOS names have at most 8 characters before the dot: copy " +
                               comLeaf +
                               " as PICTURE.COM to run it (DOSBox does not run the long name), "
                               "or give an output base of at most 4 characters (-o pic)");
    if (bsaveShows(screen)) {
        outputs.add(bsv, bytesWriter(bsaveImage(screen)));
        result.notes.push_back("In BASIC: " + basicLoader(screen, leafName(bsv.toStdString())));
    } else {
        outputs.removeStale(bsv);
        // A single setting leaves the CRTC as the reason, so singleSetting alone picks the
        // wording; a screen with both obstacles gets the one about registers.
        result.notes.push_back(std::string("No BSAVE image: ") +
                               (screen.singleSetting()
                                    ? "the character height needs a CRTC set-up of its own"
                                    : "the picture changes the card's registers from one "
                                      "scanline to the next") +
                               ", which only the .com viewer does");
    }
    return result;
}
