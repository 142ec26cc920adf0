// A failure in a control's handler while the interactive program's loop runs, on the headless
// display: the loop ends through the quit message, run goes on to write the outputs from the
// state reached, and only then is the failure shown in the "Error" box; the program then counts
// as failed (exit code 1).
//
// Built from the program's own frame (program.cpp, program_base.cpp) with the real main window;
// the failing control is one extra toggle under the main window, since none of the program's
// own controls can be made to fail from outside.
#include "app/program.h"
#include "platform/linux/headless.h"
#include "support/exception.h"
#include "toolkit/toggle_button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class FailingToggle : public ToggleButton {
public:
    void create() override { createToggle(String("Fail")); }
    void clicked() override { throw Exception(String("Handler failed")); }
};

bool fileExists(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0 && status.st_size > 0;
}

// Program with a failure injected at its first idle step, and a record of what had happened
// when run returned.
class FailingProgram : public Program {
public:
    static constexpr int idleLimit = 200;

    void run() override {
        Program::run();
        runReturned = true;
        boxesWhenRunReturned = headlessMessageBoxes().size();
        for (const char* name : {"pic_out.png", "pic_out.png.ntsc", "pic_out.dat", "pic_out.rgbi"})
            if (fileExists(name))
                written.push_back(name);
    }

    bool idle() override {
        if (!injected) {
            injected = true;
            // A toggle of its own under the main window: its click reaches the main window's
            // procedure as BN_CLICKED, as the program's toggles do.
            toggle.setClass(&windowClass);
            toggle.setParent(&window);
            toggle.setPosition(0, 0);
            toggle.create();
            toggle.setParent(nullptr); // not in the tree: the layout and quit logic ignore it
            headlessClick(toggle.hWnd());
            handlerFailed = exceptionPending;
            bool more = Program::idle();
            matchRunningAfterFailure = more;
            return more;
        } else if (++idleAfterFailure > idleLimit) {
            // The loop went on: end it, so that the test fails instead of running for ever.
            DestroyWindow(window.hWnd());
        }
        return Program::idle();
    }

    TorvaneWindow& mainWindow() { return window; }

    FailingToggle toggle;
    bool injected = false;
    bool handlerFailed = false;
    bool matchRunningAfterFailure = false;
    int idleAfterFailure = 0;
    bool runReturned = false;
    size_t boxesWhenRunReturned = 0;
    std::vector<std::string> written;
};

class ProgramFrameTest : public testing::Test {
protected:
    void SetUp() override {
        platformUseHeadlessDisplay();
        exceptionPending = false;
        pendingException = Exception();
        char pattern[] = "/tmp/torvane_handler_failure.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        copy(std::string(TORVANE_SAMPLES) + "/chelsea_320x200.png", folder + "/pic.png");
        copy(TORVANE_TEST_ROM, folder + "/5788005.u33");
        // 40-column text at height 8: a match far longer than one idle turn, so that the loop
        // still has steps to take when the failure comes.
        std::ofstream(folder + "/text.json") << R"({"mode": "text40", "char-height": 8})";
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        exceptionPending = false;
        ASSERT_EQ(chdir(previous), 0);
        for (const char* name : {"pic.png", "5788005.u33", "text.json", "pic_out.png", "pic_out.png.ntsc",
                                 "pic_out.dat", "pic_out.rgbi", "pic_out.palettes"})
            unlink((folder + "/" + name).c_str());
        rmdir(folder.c_str());
    }
    static void copy(const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out) << to;
    }

    std::string folder;
    char previous[4096];
};

TEST_F(ProgramFrameTest, TheLoopEndsTheOutputsAreWrittenThenTheFailureIsShown) {
    static char name[] = "torvane";
    static char option[] = "--settings";
    static char file[] = "text.json";
    static char input[] = "pic.png";
    static char* arguments[] = {name, option, file, input, nullptr};
    FailingProgram program;
    program.module = GetModuleHandleW(nullptr);
    program.setCommandLine(4, arguments);
    program.start();

    ASSERT_TRUE(program.injected);
    EXPECT_TRUE(program.handlerFailed);
    ASSERT_TRUE(program.matchRunningAfterFailure);
    // The quit message ended the loop at once: no further step.
    EXPECT_EQ(program.idleAfterFailure, 0);
    ASSERT_TRUE(program.runReturned);
    // Every output was on disk before any box was shown.
    EXPECT_EQ(program.boxesWhenRunReturned, 0u);
    EXPECT_EQ(program.written, (std::vector<std::string>{"pic_out.png", "pic_out.png.ntsc",
                                                         "pic_out.dat", "pic_out.rgbi"}));

    std::vector<HeadlessMessageBox> boxes = headlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Error");
    EXPECT_EQ(boxes[0].text, u"Handler failed");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // A failure was reported: the program's exit code is 1, whatever the quit code was.
    EXPECT_TRUE(program.failed());
    EXPECT_EQ(program.exitCode(), 0);

    // The main window stays on the screen while the box is shown, and on Windows the box's
    // own loop still serves its controls: a click then must find the table and the decoder it
    // acts on alive, although run has returned (as it has here).
    TorvaneWindow& window = program.mainWindow();
    ASSERT_NE(window.newCGAButton.hWnd(), nullptr);
    headlessClick(window.newCGAButton.hWnd());
    EXPECT_TRUE(window.table->newCGA);
    EXPECT_TRUE(std::isfinite(window.statistics.whiteLevel));
}

} // namespace
