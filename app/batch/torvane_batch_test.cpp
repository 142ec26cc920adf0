// End-to-end runs of the torvane-batch executable on the bundled samples, each in a fresh
// folder with its own copy of the pictures and the stand-in character ROM.
#include "app/batch/torvane_batch_fixture.h"

namespace {

using namespace torvane_batch_test;

// Runs each conversion mode with matching on and holds the files and the JSON report against
// figures worked out here from the options alone.
TEST_F(TorvaneBatch, EveryModeCardAndHeightGivesWellFormedOutputs) {
    // A 96 x 16 crop is doubled to 192 x 16 samples: a few row groups, quick in every mode.
    addSample("chelsea_320x200.png", "crop.png", 96, 16);
    // The three numbers restate the options in the form expectOutputs takes: mode 0 to 4 in the
    // order of the first five rows, character height with 0 for doubled, and background with 16
    // for auto. Options left out stand at height 1 and background 15, so a change of those
    // defaults in the program breaks these rows.
    struct Case {
        const char* options;
        int mode, characterHeight, background;
    } cases[] = {
        {"--mode text40", 0, 1, 15},
        {"--mode text80", 1, 1, 15},
        {"--mode 1bpp", 2, 1, 15},
        {"--mode 2bpp", 3, 1, 15},
        {"--mode auto", 4, 1, 15},
        {"--mode 1bpp --background auto", 2, 1, 16},
        {"--mode 2bpp --background auto --palette 0", 3, 1, 16},
        {"--mode text40 --char-height doubled", 0, 0, 15},
        {"--mode text40 --char-height 2", 0, 2, 15},
        {"--mode text40 --char-height 3", 0, 3, 15}, // 16 lines: the last one stays unmatched
        {"--mode text80 --char-height 8 --background 1", 1, 8, 1},
        {"--mode auto --char-height 8", 4, 8, 15},
        {"--mode 2bpp --new-cga", 3, 1, 15},
        {"--mode text40 --new-cga --fix-primaries --hue 20 --no-clipping", 0, 1, 15},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // A base of its own for each run, so that files left by an earlier case cannot satisfy the
        // checks of a later one.
        std::string base = "out" + std::to_string(n++);
        Outcome r = run(std::string(c.options) + " --match on --json -o " + base + " crop.png");
        // The checks below read the output files, and a missing one would throw, so a failed run
        // ends the test here with its message.
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_EQ(r.error, "");
        expectOutputs(base, 192, 16, c.mode, c.characterHeight, c.background, true);
        EXPECT_EQ(jsonValue(r.output, "width"), "192");
        EXPECT_EQ(jsonValue(r.output, "height"), "16");
        EXPECT_EQ(jsonValue(r.output, "matched"), "true");
        // The same rule as in expectOutputs: graphics modes settle one scanline at a time, text
        // modes one character row, and doubled characters (0) take two scanlines.
        int lines = c.mode == 2 || c.mode == 3 ? 1 : c.characterHeight != 0 ? c.characterHeight : 2;
        // Whole groups only: with height 3, 16 / 3 gives 5 groups, so 5 steps are expected and 15
        // rows settled.
        int groups = 16 / lines;
        // How many options a row group tries: 81 in Auto mode, 16 or 64 when the background is
        // searched in 1bpp or 2bpp, otherwise 1. So Auto with height 8 expects 2 groups x 82 = 164
        // steps, and 2bpp with auto background 16 x 65 = 1040.
        int options = c.mode == 4 ? 81 : c.background == 16 ? (c.mode == 2 ? 16 : 64) : 1;
        // Each row group takes one step per option tried, plus one that settles it when several
        // were tried.
        int steps = groups * (options > 1 ? options + 1 : 1);
        EXPECT_EQ(jsonValue(r.output, "steps"), std::to_string(steps));
        EXPECT_EQ(jsonValue(r.output, "rowsSettled"), std::to_string(groups * lines));
    }
}

// The only argument is the picture, so this pins the defaults themselves: mode, height,
// background, the decision to match, and the plain text report in place of JSON.
TEST_F(TorvaneBatch, FullSampleWithTheDefaults) {
    // 320 x 200 becomes 640 x 200; the picture's colours are far from the RGBI set, so the
    // default Auto decision matches, in 1bpp with foreground 15.
    addSample("chelsea_320x200.png", "chelsea.png");
    Outcome r = run("chelsea.png");
    ASSERT_EQ(r.status, 0) << r.error;
    // The whole text is compared, so the order of the lines counts, and there is no .palettes line
    // because one background serves the whole picture.
    EXPECT_EQ(r.output, "Wrote chelsea_out.png\nWrote chelsea_out.png.ntsc\nWrote chelsea_out.dat\n"
                        "Wrote chelsea_out.rgbi\n");
    EXPECT_EQ(r.error, ""); // no progress bar when standard error is not a terminal
    expectOutputs("chelsea", 640, 200, 2, 1, 15, true);
    // One 16-bit word for every 16 samples: 640 / 16 = 40 words on each of 200 scanlines, 8000
    // words or 16000 bytes.
    EXPECT_EQ(size("chelsea_out.dat"), 16000u);
    // One byte for each sample: 640 x 200.
    EXPECT_EQ(size("chelsea_out.rgbi"), 128000u);
}

TEST_F(TorvaneBatch, FullSampleAutoBackgroundWithJSON) {
    addSample("reef_320x200.png", "reef.png");
    Outcome r =
        run("--mode 2bpp --background auto --auto-brightness --auto-saturation --json reef.png");
    ASSERT_EQ(r.status, 0) << r.error;
    expectOutputs("reef", 640, 200, 3, 1, 16, true);
    // Each of the 200 scanlines tries 64 options and takes one more step to settle: 13000 in all.
    EXPECT_EQ(jsonValue(r.output, "steps"), std::to_string(200 * 65));
    for (const char* name : {"whiteLevel", "blackLevel", "mostSaturated", "hue", "saturation",
                             "contrast", "brightness", "meanCIEDE2000", "psnr"}) {
        SCOPED_TRACE(name);
        std::string value = jsonValue(r.output, name);
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        // The number must fill the whole JSON text. jsonValue gives an empty string for an absent
        // member, and on null or a quoted string strtod stops at the first character, so all three
        // fail here.
        EXPECT_TRUE(!value.empty() && *end == '\0') << value;
    }
    // Auto brightness centres black and white on 128.
    double white = std::strtod(jsonValue(r.output, "whiteLevel").c_str(), nullptr);
    double black = std::strtod(jsonValue(r.output, "blackLevel").c_str(), nullptr);
    // Levels placed evenly around 128 add up to 256, whatever the contrast between them.
    EXPECT_NEAR(white + black, 256, 1e-6);
    double psnr = std::strtod(jsonValue(r.output, "psnr").c_str(), nullptr);
    EXPECT_GT(psnr, 5);
    EXPECT_LT(psnr, 60);
    // Compared as compact JSON text, so the names, their order and the absence of spaces all
    // count. The .palettes file is listed because each scanline has its own background here.
    EXPECT_EQ(jsonValue(r.output, "outputs"),
              "[\"reef_out.png\",\"reef_out.png.ntsc\",\"reef_out.dat\",\"reef_out.rgbi\","
              "\"reef_out.palettes\"]");
}

// The thread count changes how fast the answer comes, never the answer: every file and every
// JSON value is the same on one thread, a few threads and the default.
TEST_F(TorvaneBatch, ThreadCountChangesNoByte) {
    addSample("coffee_320x200.png", "coffee.png", 96, 24);
    for (const char* settings : {"--mode 2bpp --background auto", "--mode auto --char-height 2",
                                 "--mode text80 --char-height 1"}) {
        SCOPED_TRACE(settings);
        std::vector<std::string> files;
        std::string json;
        // The empty string comes first, so the run with the default thread count is the reference
        // that the other two are held against.
        for (const char* threads : {"", "--threads 1", "--threads 3"}) {
            SCOPED_TRACE(threads);
            Outcome r = run(std::string(settings) + " " + threads + " --json -o t coffee.png");
            ASSERT_EQ(r.status, 0) << r.error;
            std::vector<std::string> now;
            for (const char* suffix :
                 {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi", "_out.palettes"}) {
                // A file that was not written keeps its place in the list with a marker, so a file
                // present in one run and absent in another shows as a difference. The text80
                // setting writes no .palettes.
                now.push_back(exists(std::string("t") + suffix)
                                  ? readText(folder / (std::string("t") + suffix))
                                  : std::string("(none)"));
            }
            // True on the first pass only: after it the list holds five entries, even where some
            // are just the marker.
            if (files.empty()) {
                files = now;
                json = r.output;
                continue;
            }
            EXPECT_TRUE(now == files);
            // This also keeps anything that varies between runs, such as a thread count or a time
            // taken, out of the JSON report.
            EXPECT_EQ(r.output, json);
        }
    }
}

TEST_F(TorvaneBatch, MatchOffQuantisesAndRGBIPictureNeedsNoMatch) {
    addSample("chelsea_320x200.png", "crop.png", 64, 8);
    Outcome off = run("--match off --json crop.png");
    ASSERT_EQ(off.status, 0) << off.error;
    EXPECT_EQ(jsonValue(off.output, "matched"), "false");
    EXPECT_EQ(jsonValue(off.output, "steps"), "0");
    // Without matching there are no video memory words, yet the .dat must exist with a size of 0:
    // expectOutputs asks for its size, which throws when the file is missing.
    expectOutputs("crop", 128, 8, 2, 1, 15, false);

    // A picture drawn in the 16 RGBI colours: Auto decides not to match.
    addSample("safelanding_rgbi16_320x200.png", "rgbi.png", 64, 8);
    // No --match here, so the decision is the program's own, unlike in the run above.
    Outcome automatic = run("--json rgbi.png");
    ASSERT_EQ(automatic.status, 0) << automatic.error;
    EXPECT_EQ(jsonValue(automatic.output, "matched"), "false");
    expectOutputs("rgbi", 128, 8, 2, 1, 15, false);
}

TEST_F(TorvaneBatch, PicturesTooSmallForOnePositionAreRefused) {
    // The rows sit on both sides of the limit. A width of 8 doubles to 16 samples, exactly one
    // 1bpp position, and 4 doubles to 8, exactly one 80-column character, while 3 gives 6 and is
    // refused. The 1 x 200 row shows that the limit holds with matching off too.
    struct Case {
        int width, height; // of the picture; normalised: width doubled up to 456, height halved
        const char* arguments;
        const char* message; // empty: converts
    } cases[] = {
        {32, 4, "--match on --mode text40 --char-height 8",
         "is too small for 40-column text: one position needs 16 samples by 8 scanlines, the "
         "picture gives 64 by 4"},
        {1, 1, "",
         "is too small for 1bpp graphics: one position needs 16 samples by 1 scanline, "
         "the picture gives 2 by 1"},
        {1, 200, "--match off", "the picture gives 2 by 200"},
        {3, 8, "--mode text80 --char-height 8", "the picture gives 6 by 8"},
        {8, 1, "--match on", ""},
        {4, 8, "--match on --mode text80 --char-height 8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.arguments);
        addSample("chelsea_320x200.png", "small.png", c.width, c.height);
        Outcome r = run(std::string(c.arguments) + " small.png");
        if (*c.message == 0) {
            EXPECT_EQ(r.status, 0) << r.error;
            // A single position already gives one word, so these smallest pictures must leave 2
            // bytes, not an empty file.
            EXPECT_GT(size("small_out.dat"), 0u);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
            EXPECT_NE(r.error.find("small.png"), std::string::npos) << r.error;
            EXPECT_FALSE(exists("small_out.dat"));
        }
        fs::remove(folder / "small.png");
        // Clears the outputs so that the next case is judged on its own files. Removing a file
        // that does not exist is no error, so refused cases pass through here as well.
        for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
            fs::remove(folder / (std::string("small") + suffix));
    }
}

TEST_F(TorvaneBatch, BaseNames) {
    addSample("chelsea_320x200.png", "pic", 32, 4);
    addSample("chelsea_320x200.png", "dir.b/pic", 32, 4);
    addSample("chelsea_320x200.png", "dir.b/pic.png", 32, 4);
    // The folder named by -o has to exist beforehand; the program reports a failure instead of
    // creating it.
    fs::create_directories(folder / "elsewhere");
    // The base is the input path without the extension of its last part. A base given with -o is
    // taken as it stands: x.y gives x.y_out.png, not x_out.png.
    struct Case {
        const char* arguments;
        const char* base;
    } cases[] = {
        {"pic", "pic"},
        {"dir.b/pic", "dir.b/pic"},
        {"dir.b/pic.png", "dir.b/pic"},
        {"-o elsewhere/named dir.b/pic.png", "elsewhere/named"},
        {"--output=x.y dir.b/pic", "x.y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome r = run(std::string("-q --match on ") + c.arguments);
        ASSERT_EQ(r.status, 0) << r.error;
        // With -q even the "Wrote" lines are left out.
        EXPECT_EQ(r.output, "");
        expectOutputs(c.base, 64, 4, 2, 1, 15, true);
    }
    // This name would appear if the dot in the folder name dir.b were taken for the start of an
    // extension.
    EXPECT_FALSE(exists("dir_out.png"));
}

// Status 2 is for a command line that cannot be accepted, status 1 for work that fails. The
// picture itself is present and large enough, so the arguments are the only cause of failure.
TEST_F(TorvaneBatch, UsageErrorsExitTwoAndWriteNothing) {
    addSample("chelsea_320x200.png", "pic.png", 32, 4);
    // The second string must occur in the message, mostly the option at fault. The last rows cover
    // an unknown option, the same input given twice and an option whose value is missing at the
    // end.
    struct Case {
        const char* arguments;
        const char* named;
    } cases[] = {
        {"", "no input file"},
        {"--mode 7 pic.png", "--mode"},
        {"--palette 2/4/8 pic.png", "--palette"},
        {"--background 99 pic.png", "--background"},
        {"--char-height 9 pic.png", "--char-height"},
        {"--match yes pic.png", "--match"},
        {"--horizontal-diffusion 3 pic.png", "--horizontal-diffusion"},
        {"--hue x pic.png", "--hue"},
        {"--fix-black-white --no-clipping pic.png", "exclude"},
        {"--frobnicate pic.png", "--frobnicate"},
        {"pic.png pic.png", "pic.png"},
        {"pic.png --contrast", "--contrast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.output, "");
        EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("--help"), std::string::npos) << r.error;
        EXPECT_FALSE(exists("pic_out.png"));
    }
}

TEST_F(TorvaneBatch, HelpAndVersion) {
    Outcome help = run("--help");
    // Help goes to standard output with status 0 and needs no input file, although a bare command
    // line is a usage error.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("[options] INPUT..."), std::string::npos);
    EXPECT_EQ(help.error, "");
    Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(version.output.rfind("torvane-batch ", 0), 0u);
}

TEST_F(TorvaneBatch, FailuresExitOneWithTheMessage) {
    Outcome missing = run("absent.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.error.find("absent.png"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.output, "");
    EXPECT_FALSE(exists("absent_out.png"));

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(folder / "notpng.png") << "this is not a picture";
    Outcome notPNG = run("notpng.png");
    EXPECT_EQ(notPNG.status, 1);
    EXPECT_NE(notPNG.error.find("notpng.png"), std::string::npos) << notPNG.error;

    addSample("chelsea_320x200.png", "pic.png", 32, 4);
    // The text modes need the ROM; the graphics modes do not.
    Outcome noROM = run("--match on --mode text40 --rom missing.u33 pic.png");
    EXPECT_EQ(noROM.status, 1);
    EXPECT_NE(noROM.error.find("missing.u33"), std::string::npos) << noROM.error;
    // Has to come before the graphics run below, which succeeds and writes this very file.
    EXPECT_FALSE(exists("pic_out.png"));
    Outcome graphics = run("-q --match on --mode 2bpp --rom missing.u33 pic.png");
    EXPECT_EQ(graphics.status, 0) << graphics.error;

    // 29 bytes, where a ROM image has 8192.
    std::ofstream(folder / "short.u33") << "too short for a character ROM";
    Outcome shortROM = run("--match on --mode text80 --rom short.u33 pic.png");
    EXPECT_EQ(shortROM.status, 1);
    EXPECT_NE(shortROM.error.find("short.u33"), std::string::npos) << shortROM.error;

    // An output that cannot be created.
    Outcome unwritable = run("--match on -o no/such/folder/x pic.png");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.error.find("no/such/folder/x_out.png"), std::string::npos)
        << unwritable.error;

    // The outputs are one set: with the video memory file blocked by a folder, none is written.
    fs::create_directories(folder / "blocked_out.dat");
    Outcome blocked = run("--match on -o blocked pic.png");
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.error.find("blocked_out.dat is a folder"), std::string::npos)
        << blocked.error;
    // Neither the file reported before the .dat nor the one after it may be left behind.
    EXPECT_FALSE(exists("blocked_out.png"));
    EXPECT_FALSE(exists("blocked_out.rgbi"));

    // Results that cannot reach standard output are a failure too.
    if (fs::exists("/dev/full")) {
        // Writes to /dev/full fail as on a full disk. The command is built by hand because run()
        // sends standard output to a file of its own.
        int result = std::system(("cd '" + folder.string() +
                                  "' && '" TORVANE_BATCH "' --json pic.png >/dev/full 2>/dev/null")
                                     .c_str());
        EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 1);
    }
}

TEST_F(TorvaneBatch, ProgressBarOnlyOnATerminal) {
    addSample("chelsea_320x200.png", "pic.png", 64, 16);
    // Only a script that knows --version is used, since the options below are those of the
    // util-linux tool.
    if (std::system("script --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) is needed to give the program a terminal";
    // script(1) gives the program a terminal; its standard output goes to a file, so only the
    // bar reaches the terminal's transcript.
    std::string command = "cd '" + folder.string() +
                          "' && script -qec \"'" TORVANE_BATCH
                          "' --match on pic.png >stdout.txt\" transcript.txt >/dev/null 2>&1";
    // The -e option makes script return the status of its command, so a failed conversion is
    // caught here too.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string transcript = readText(folder / "transcript.txt");
    // The transcript keeps every state the bar was drawn in; the one looked for is the last, with
    // all 16 scanlines settled.
    EXPECT_NE(transcript.find("16/16 rows"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("elapsed"), std::string::npos);
    EXPECT_EQ(readText(folder / "stdout.txt").find("rows"), std::string::npos);

    Outcome quiet = run("-q --match on pic.png");
    EXPECT_EQ(quiet.error, "");
}

TEST_F(TorvaneBatch, DosWritesTheViewerAndTheBsaveImageAfterTheFive) {
    addSample("chelsea_320x200.png", "pic.png", 96, 16);
    Outcome r = run("--mode 2bpp --palette 2 --background 1 --match on --dos pic.png");
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_EQ(r.output, "Wrote pic_out.png\nWrote pic_out.png.ntsc\nWrote pic_out.dat\n"
                        "Wrote pic_out.rgbi\nWrote pic_out.com\nWrote pic_out.bsv\n"
                        "In DOSBox: dosbox -machine cga pic_out.com\n"
                        "In BASIC: SCREEN 1,0: OUT &H3D8,&H0A: OUT &H3D9,&H21: DEF SEG=&HB800: "
                        "BLOAD \"pic_out.bsv\",0: A$=INPUT$(1)\n");
    expectOutputs("pic", 192, 16, 3, 1, 1, true);
    // A 7-byte BSAVE header and the full 16384 bytes of CGA memory, however small the picture: the
    // .dat of this one has 12 words on 16 scanlines, 384 bytes.
    EXPECT_EQ(size("pic_out.bsv"), 7u + 16384);
    EXPECT_GT(size("pic_out.com"), 16384u);

    // Per-scanline backgrounds: the viewer alone, and the note says why.
    // A base too long for a DOS name: the note says how to run it.
    Outcome perLine = run("--mode 2bpp --background auto --match on --dos -o perline pic.png");
    ASSERT_EQ(perLine.status, 0) << perLine.error;
    EXPECT_TRUE(exists("perline_out.com"));
    EXPECT_FALSE(exists("perline_out.bsv"));
    EXPECT_NE(perLine.output.find("No BSAVE image"), std::string::npos) << perLine.output;
    // A DOS name has at most eight characters before the dot: pic_out has 7 and can be run as it
    // is, perline_out has 11.
    EXPECT_NE(perLine.output.find("copy perline_out.com as PICTURE.COM"), std::string::npos)
        << perLine.output;
}

// A viewer that cannot be made fails the run with status 1, but the ordinary outputs are still
// written, reported and complete.
TEST_F(TorvaneBatch, DosRefusalsStillWriteTheFiveFilesAndFail) {
    addSample("imlogo_rgbi16_320x200.png", "logo.png");
    addSample("chelsea_320x200.png", "pic.png", 96, 16);
    // The phrase is the option the message must point to as the way out; matched tells which
    // picture and which .dat size to expect.
    struct Case {
        const char* arguments;
        const char* base;
        const char* phrase;
        bool matched;
    } cases[] = {
        // An RGBI picture: the default decision only quantises, so there is no video memory.
        {"--dos logo.png", "logo", "--match on", false},
        {"--mode text40 --match on --dos pic.png", "pic", "--char-height", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string base = c.base;
        // A viewer left by an earlier run would show another picture than the new files.
        std::ofstream(folder / (base + "_out.com")) << "earlier";
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error.rfind("torvane-batch: no DOS viewer: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.phrase), std::string::npos) << r.error;
        EXPECT_NE(r.output.find("Wrote " + base + "_out.rgbi"), std::string::npos);
        // The cropped picture is matched as 192 x 16 samples in 40-column text; the logo is a full
        // 640 x 200 that is only quantised, so its .dat is empty.
        if (c.matched)
            expectOutputs(base, 192, 16, 0, 1, 15, true);
        else
            expectOutputs(base, 640, 200, 2, 1, 15, false);
        // Checks that the viewer planted above has been removed, not merely left unwritten.
        EXPECT_FALSE(exists(base + "_out.com"));
        EXPECT_FALSE(exists(base + "_out.bsv"));
    }
}

} // namespace

// Crosses three search settings with five modes, because the choice of search may change the
// picture but not the layout or size of any file. The fixture's names are still visible after the
// unnamed namespace closes, since its using-directive reaches the enclosing scope.
TEST_F(TorvaneBatch, EverySearchGivesWellFormedOutputsAndQualityFigures) {
    addSample("chelsea_320x200.png", "crop.png", 64, 8);
    struct Case {
        const char* options;
        int mode, characterHeight, background;
    } cases[] = {
        {"--mode 1bpp", 2, 1, 15},
        {"--mode 2bpp --background auto", 3, 1, 16},
        {"--mode text40 --char-height 2", 0, 2, 15},
        {"--mode text80", 1, 1, 15},
        {"--mode auto", 4, 1, 15},
    };
    int n = 0;
    // Each entry is pasted into the command line as shell words, so the last one also brings its
    // own --passes option.
    for (const char* search : {"greedy", "lookahead", "refine --passes 2"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(search) + " " + c.options);
            // The counter runs on across both loops, giving search0 to search14, so no two runs
            // share files.
            std::string base = "search" + std::to_string(n++);
            Outcome r = run(std::string(c.options) + " --search " + search +
                            " --match on --json -o " + base + " crop.png");
            ASSERT_EQ(r.status, 0) << r.error;
            expectOutputs(base, 128, 8, c.mode, c.characterHeight, c.background, true);
            // std::stod throws on an empty string, so a missing figure fails the test as well. The
            // bounds only ask for a plausible value: above 0, as a converted photograph does not
            // equal its source, and below 100.
            double difference = std::stod(jsonValue(r.output, "meanCIEDE2000"));
            EXPECT_GT(difference, 0);
            EXPECT_LT(difference, 100);
            EXPECT_GT(std::stod(jsonValue(r.output, "psnr")), 0);
        }
    }
}
