#include "export/dos_export.h"

#include "export/bsave_image.h"
#include "export/dos_screen.h"
#include "export/viewer_program.h"
#include "support/file_system_object.h"
#include "support/handle.h"

namespace {

void writeFile(const String& name, const std::vector<Byte>& bytes) {
    Handle file = FileSystemObject(name).openWrite();
    file.write(bytes.data(), static_cast<int>(bytes.size()));
}

std::string leafName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DosOutputs writeDosOutputs(const String& base, const CGAMatcher& matcher) {
    DosScreen screen = DosScreen::fromMatch(matcher);
    std::vector<Byte> program = viewerProgram(screen);
    DosOutputs outputs;
    String com = base + "_out.com";
    writeFile(com, program);
    outputs.written.push_back(com);
    if (bsaveShows(screen)) {
        String bsv = base + "_out.bsv";
        writeFile(bsv, bsaveImage(screen));
        outputs.written.push_back(bsv);
        outputs.notes.push_back("In BASIC: " + basicLoader(screen, leafName(bsv.toStdString())));
    } else {
        outputs.notes.push_back(std::string("No BSAVE image: ") +
                                (screen.singleSetting()
                                     ? "the character height needs a CRTC set-up of its own"
                                     : "the picture changes the card's registers from one "
                                       "scanline to the next") +
                                ", which only the .com viewer does");
    }
    return outputs;
}
