/*
 * Checks the status texts as plain strings, with no window needed. The first test covers the forms
 * of a duration and the second builds one status for each of three phases, changing fields between
 * checks to see parts come and go. Matching and finished texts are compared whole, so a change of
 * wording in the code has to be made here too.
 */
#include "app/driver/workbench_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(WorkbenchStatus, DurationsReadAsPeopleSayThem) {
    // 4.25 is exact in binary and lies midway, and the expected "4.2 s" has the tie going to the
    // even digit. The rows also cover each change of form, at 10 and at 3600 seconds, and values
    // that count as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0.0 s"},   {4.25, "4.2 s"},   {9.96, "10.0 s"},  {10, "0:10"},
                 {61.4, "1:01"}, {3599.4, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"},
                 {-3, "0.0 s"},  {NAN, "0.0 s"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(durationText(c.seconds).toStdString(), c.text);
    }
}

TEST(WorkbenchStatus, EachPhaseSaysWhereTheMatchStands) {
    WorkbenchStatus matching;
    matching.phase = WorkbenchStatus::Phase::matching;
    // A quarter of the rows in 12 s leaves three quarters, hence the 36 s expected.
    matching.rowsSettled = 50;
    matching.totalRows = 200;
    matching.elapsed = 12;
    matching.hasQuality = true; // not shown while the picture is still changing
    EXPECT_EQ(statusText(matching).toStdString(),
              "Matching: 50 of 200 rows (25%), 0:12 so far, about 0:36 left");

    // No estimate from nothing.
    matching.rowsSettled = 0;
    // Also under the half second that an estimate needs, so both conditions hold it back here.
    matching.elapsed = 0.2;
    EXPECT_EQ(statusText(matching).toStdString(), "Matching: 0 of 200 rows (0%), 0.2 s so far");

    WorkbenchStatus finished;
    finished.phase = WorkbenchStatus::Phase::finished;
    finished.elapsed = 83;
    finished.hasQuality = true;
    finished.meanCIEDE2000 = 3.14159;
    finished.psnr = 24.5;
    finished.note = String("Saved pic_out.png");
    EXPECT_EQ(statusText(finished).toStdString(),
              "Match finished in 1:23 \xC2\xB7 mean CIEDE2000 3.14, PSNR 24.50 dB \xC2\xB7 "
              "Saved pic_out.png");

    // The quality numbers set above are still in the struct; clearing hasQuality alone must hide
    // them, and the empty note must leave no separator behind.
    finished.televisionChanged = true;
    finished.hasQuality = false;
    finished.note = String();
    EXPECT_EQ(statusText(finished).toStdString(),
              "Match finished in 1:23 \xC2\xB7 matched for other television settings: F5 "
              "matches again");

    WorkbenchStatus rom;
    rom.phase = WorkbenchStatus::Phase::waitingForRom;
    rom.romPath = String("/home/u/5788005.u33");
    // Only the pieces a user needs are looked for: the ROM's name, the path tried and the option.
    // The rest of the sentence can change without failing the test.
    std::string text = statusText(rom).toStdString();
    EXPECT_NE(text.find("character ROM 5788005.u33"), std::string::npos) << text;
    EXPECT_NE(text.find("/home/u/5788005.u33"), std::string::npos) << text;
    EXPECT_NE(text.find("--rom"), std::string::npos) << text;
}

} // namespace
