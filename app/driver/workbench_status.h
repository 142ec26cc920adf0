// The main window's status line as text: how the match stands, what the picture's quality is
// and what the last command did. Window-free, so that it is tested as text.
#pragma once

#include "support/string.h"

struct WorkbenchStatus {
    enum class Phase {
        matching,     // rows are being settled
        finished,     // the match ran to its end
        converted,    // no match: the picture was converted colour by colour
        waitingForRom // a text mode needs the character ROM, which could not be read
    };
    Phase phase = Phase::converted;
    int rowsSettled = 0;
    int totalRows = 0;
    double elapsed = 0; // seconds since the match started (its total time once finished)
    bool televisionChanged = false; // the match was made for other television settings
    bool hasQuality = false;
    double meanCIEDE2000 = 0;
    double psnr = 0;
    String romPath; // where the character ROM was looked for (waitingForRom)
    String note;    // what the last command did; shown after the rest
};

// "1 of 200 rows (0%), 0:05 so far, about 16:40 left"; "Finished in 1:02"; ...; the parts
// joined by " · ".
String statusText(const WorkbenchStatus& status);

// Seconds as "4.2 s" below ten seconds, else "m:ss" or "h:mm:ss".
String durationText(double seconds);

// Says that the character ROM is missing, where it was looked for and how to give one.
String missingRomText(const String& path);
