/*
 * Builds the status line from a WorkbenchStatus without keeping anything between calls. statusText
 * picks one sentence for the phase, then adds whichever of the television, quality and note parts
 * apply, with a separator between them. Times in it go through durationText, and the missing ROM
 * message has its own function.
 */
#include "app/driver/workbench_status.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The pattern must take exactly one double. Text beyond 63 characters would be cut off.
std::string printed(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

} // namespace

String durationText(double seconds) {
    // The finite test also catches NaN, which a plain comparison with 0 would let through to the
    // rounding below.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // The choice is made before rounding, so 9.96 still prints as "10.0 s" while 10 prints as
    // "0:10".
    if (seconds < 10)
        return String(printed("%.1f s", seconds));
    // Rounding before the split into units keeps "59:60" from appearing: 3599.5 becomes 3600 and
    // prints as "1:00:00".
    long whole = std::lround(seconds);
    char buffer[64];
    if (whole < 3600)
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld", whole / 60, whole % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    return String(std::string(buffer));
}

String missingRomText(const String& path) {
    return String("The text modes need the character ROM 5788005.u33, not found at ") + path +
           String(": open one (File > Open character ROM) or start with --rom FILE");
}

String statusText(const WorkbenchStatus& status) {
    std::string text;
    // Empty pieces are skipped before the separator is added, so an empty note leaves no dot at
    // the end.
    auto part = [&text](const std::string& piece) {
        if (piece.empty())
            return;
        if (!text.empty())
            text += " \xC2\xB7 "; // a middle dot between the parts
        text += piece;
    };
    switch (status.phase) {
    case WorkbenchStatus::Phase::matching: {
        // A total of 0 would divide by zero, so it counts as 0%. The division rounds down: 199 of
        // 200 rows give 99%, and 100% appears only when all are settled.
        int percent = status.totalRows > 0 ? status.rowsSettled * 100 / status.totalRows : 0;
        std::string progress = "Matching: " + std::to_string(status.rowsSettled) + " of " +
                               std::to_string(status.totalRows) + " rows (" +
                               std::to_string(percent) + "%), " +
                               durationText(status.elapsed).toStdString() + " so far";
        // The estimate needs a few rows behind it to mean anything.
        if (status.rowsSettled > 0 && status.rowsSettled < status.totalRows &&
            status.elapsed > 0.5) {
            // Assumes the remaining rows take as long on average as the settled ones: 50 of 200
            // rows in 12 s leave 12 * 150 / 50 = 36 s.
            double left =
                status.elapsed * (status.totalRows - status.rowsSettled) / status.rowsSettled;
            progress += ", about " + durationText(left).toStdString() + " left";
        }
        part(progress);
        break;
    }
    case WorkbenchStatus::Phase::finished:
        part("Match finished in " + durationText(status.elapsed).toStdString());
        break;
    case WorkbenchStatus::Phase::converted:
        part("Converted without matching");
        break;
    case WorkbenchStatus::Phase::waitingForRom:
        part(missingRomText(status.romPath).toStdString());
        break;
    }
    if (status.televisionChanged)
        part("matched for other television settings: F5 matches again");
    // The figures are held back while rows are still being settled, even if hasQuality is set.
    if (status.hasQuality && status.phase != WorkbenchStatus::Phase::matching)
        part(printed("mean CIEDE2000 %.2f", status.meanCIEDE2000) +
             printed(", PSNR %.2f dB", status.psnr));
    part(status.note.toStdString());
    return String(text);
}
