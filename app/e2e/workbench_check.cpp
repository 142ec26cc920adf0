// The window's commands on the headless display, through the program's own frame: the menu's
// entries with their file dialogs answered, the clipboard's command line run by torvane-batch,
// settings files saved and loaded, dropped files, the status line at the end of a match, quitting
// during a match, and a start without the character ROM.
#include "app/program.h"
#include "platform/linux/headless.h"
#include "support/encoding.h"
#include "ui/workbench_menu.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& name) {
    struct stat status;
    return stat(name.c_str(), &status) == 0;
}

std::string utf8(const std::u16string& text) {
    return String(reinterpret_cast<const WideChar*>(text.c_str())).toStdString();
}

// Program whose user acts whenever the match stands still: each action runs once, in order,
// after the match it started (if any) has finished; the last one quits.
class ScriptedProgram : public Program {
public:
    using Action = std::function<void(ScriptedProgram&)>;

    bool idle() override {
        if (Program::idle())
            return true;
        if (next < script.size() && ++guard < 100000) {
            script[next++](*this);
            return true;
        }
        if (guard >= 100000 && window.hWnd() != nullptr)
            DestroyWindow(window.hWnd()); // a script that never ends fails instead of hanging
        return false;
    }

    void choose(UINT id) { chosen.push_back(headlessChooseMenuItem(window.hWnd(), id)); }
    std::string status() {
        tick();
        return window.status().toStdString();
    }
    TorvaneWindow& mainWindow() { return window; }

    std::vector<Action> script;
    std::vector<bool> chosen;
    size_t next = 0;
    int guard = 0;
};

class WorkbenchTest : public testing::Test {
protected:
    void SetUp() override {
        platformUseHeadlessDisplay();
        exceptionPending = false;
        pendingException = Exception();
        char pattern[] = "/tmp/torvane_workbench.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        copy(std::string(TORVANE_SAMPLES) + "/chelsea_320x200.png", folder + "/pic.png");
        // A second, smaller picture: another size of window.
        copy(std::string(TORVANE_SAMPLES) + "/chelsea_320x200.png", folder + "/second.png");
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        exceptionPending = false;
        ASSERT_EQ(chdir(previous), 0);
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    static void copy(const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        ASSERT_TRUE(in) << from;
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out) << to;
    }
    // Runs the program on pic.png (named in full: the current directory is read once per
    // process, and every test has a folder of its own), after the given first arguments.
    void run(ScriptedProgram& program, std::vector<std::string> first = {}) {
        first.push_back(folder + "/pic.png");
        start(program, first);
        EXPECT_FALSE(program.failed());
        for (const HeadlessMessageBox& box : headlessMessageBoxes())
            ADD_FAILURE() << "message box: " << utf8(box.text);
    }
    // Runs the program with exactly these arguments.
    void start(ScriptedProgram& program, std::vector<std::string> given) {
        static char name[] = TORVANE_BATCH_DIRECTORY "/torvane";
        words = std::move(given);
        arguments = {name};
        for (std::string& word : words)
            arguments.push_back(word.data());
        arguments.push_back(nullptr);
        program.module = GetModuleHandleW(nullptr);
        program.setCommandLine(static_cast<int>(arguments.size() - 1), arguments.data());
        program.start();
    }

    std::string folder;
    char previous[4096];
    std::vector<std::string> words;
    std::vector<char*> arguments;
};

TEST_F(WorkbenchTest, SaveAsCopyTheCommandLineAndRunItForTheSameOutputs) {
    ScriptedProgram program;
    std::string finished, copied, afterHue, afterMatchAgain, exported;
    std::string base = folder + "/saved/my pic";
    ASSERT_EQ(mkdir((folder + "/saved").c_str(), 0755), 0);
    program.script = {
        [&](ScriptedProgram& p) {
            finished = p.status();
            // A setting of the television changes what the match was made for.
            p.mainWindow().hueSlider.setValue(12.5);
            p.mainWindow().statistics.setHue(12.5);
            afterHue = p.status();
            p.choose(matchAgainCommand);
        },
        [&](ScriptedProgram& p) {
            afterMatchAgain = p.status();
            headlessAnswerFileDialog(u"" + std::u16string(base.begin(), base.end()) + u"_out.png");
            p.choose(saveOutputsAsCommand);
            p.choose(copyCommandLineCommand);
            copied = utf8(headlessClipboardText());
            std::string dos = folder + "/dos/pic";
            mkdir((folder + "/dos").c_str(), 0755);
            headlessAnswerFileDialog(std::u16string(dos.begin(), dos.end()) + u"_out.com");
            p.choose(exportForDosCommand);
            exported = p.status();
            p.choose(quitCommand);
        }};
    run(program);
    EXPECT_EQ(program.next, program.script.size());
    EXPECT_EQ(program.chosen, (std::vector<bool>{true, true, true, true, true}));
    // Export for DOS: the viewer beside the whole set it shows.
    EXPECT_NE(exported.find("Exported for DOS: "), std::string::npos) << exported;
    for (const char* suffix : {"_out.com", "_out.dat", "_out.png"})
        EXPECT_TRUE(exists(folder + "/dos/pic" + suffix)) << suffix;

    EXPECT_EQ(finished.rfind("Match finished in ", 0), 0u) << finished;
    EXPECT_NE(finished.find("mean CIEDE2000 "), std::string::npos) << finished;
    EXPECT_NE(finished.find("PSNR "), std::string::npos) << finished;
    EXPECT_NE(afterHue.find("matched for other television settings"), std::string::npos)
        << afterHue;
    EXPECT_EQ(afterMatchAgain.find("matched for other television settings"), std::string::npos)
        << afterMatchAgain;

    // Saved under the chosen base, as one set.
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
        EXPECT_TRUE(exists(base + suffix)) << base + suffix;
    // The copied command names the batch program beside this one and the picture; run with
    // another base, it writes the very same files.
    ASSERT_EQ(copied.rfind(TORVANE_BATCH_DIRECTORY "/torvane-batch ", 0), 0u) << copied;
    EXPECT_NE(copied.find("--hue 12.5"), std::string::npos) << copied;
    std::string command = copied + " -q --output '" + folder + "/batch'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"}) {
        SCOPED_TRACE(suffix);
        std::string saved = contents(base + suffix);
        EXPECT_FALSE(saved.empty());
        EXPECT_TRUE(saved == contents(folder + "/batch" + suffix));
    }
}

// The settings menu: saved from one window after a few controls changed, a bad file refused,
// then loaded into a fresh window, which shows the same settings and saves the outputs that
// torvane-batch --settings gives for that file.
TEST_F(WorkbenchTest, SettingsSavedLoadedIntoAFreshWindowAndRunByTheBatchProgram) {
    std::string file = folder + "/mine.json", bad = folder + "/bad.json";
    std::ofstream(bad) << R"({"settings": {"mode": "2bpp", "palette": 7}})";
    Settings saved, before, afterBad, loaded;
    std::string savedNote, badNote, loadedNote;
    ScriptedProgram first;
    first.script = {[&](ScriptedProgram& p) {
                        TorvaneWindow& w = p.mainWindow();
                        headlessSelect(w.modeCombo.hWnd(), 3); // 2bpp
                        headlessSelect(w.paletteCombo.hWnd(), 1);
                        headlessClick(w.newCGAButton.hWnd());
                        w.hueSlider.setValue(-33.3);
                        w.horizontalDiffusionSlider.setValue(100);
                    },
                    [&](ScriptedProgram& p) {
                        saved = p.mainWindow().settings();
                        headlessAnswerFileDialog(std::u16string(file.begin(), file.end()));
                        p.choose(saveSettingsCommand);
                        savedNote = p.status();
                        p.choose(quitCommand);
                    }};
    run(first);
    EXPECT_EQ(saved.matcher.mode, MatcherSettings::Mode::graphics2bpp);
    EXPECT_EQ(saved.matcher.palette, 1);
    EXPECT_TRUE(saved.television.newCGA);
    EXPECT_EQ(saved.television.hue, -33.3);
    EXPECT_EQ(saved.matcher.horizontalDiffusion, 100);
    EXPECT_NE(savedNote.find("Settings saved to mine.json"), std::string::npos) << savedNote;
    std::string text = contents(file);
    EXPECT_NE(
        text.find("\"commandLine\": \"" TORVANE_BATCH_DIRECTORY "/torvane-batch --mode 2bpp "),
        std::string::npos)
        << text;

    // A fresh window in a fresh display: the first program's window class goes with it.
    platformUseHeadlessDisplay();
    ScriptedProgram second;
    second.script = {[&](ScriptedProgram& p) {
                         before = p.mainWindow().settings();
                         headlessAnswerFileDialog(std::u16string(bad.begin(), bad.end()));
                         p.choose(loadSettingsCommand);
                         badNote = p.status();
                         afterBad = p.mainWindow().settings();
                         headlessAnswerFileDialog(std::u16string(file.begin(), file.end()));
                         p.choose(loadSettingsCommand);
                         loadedNote = p.status();
                     },
                     [&](ScriptedProgram& p) {
                         loaded = p.mainWindow().settings();
                         std::string base = folder + "/window";
                         headlessAnswerFileDialog(std::u16string(base.begin(), base.end()));
                         p.choose(saveOutputsAsCommand);
                         p.choose(quitCommand);
                     }};
    run(second);
    EXPECT_EQ(second.next, second.script.size());
    EXPECT_NE(badNote.find("bad.json"), std::string::npos) << badNote;
    EXPECT_NE(badNote.find("\"palette\""), std::string::npos) << badNote;
    EXPECT_EQ(afterBad, before);
    EXPECT_NE(loadedNote.find("Settings loaded from mine.json"), std::string::npos) << loadedNote;
    EXPECT_EQ(loaded, saved);
    EXPECT_EQ(second.mainWindow().modeCombo.selection(), 3);
    EXPECT_TRUE(second.mainWindow().newCGAButton.checked());

    std::string command = TORVANE_BATCH_DIRECTORY "/torvane-batch -q --settings '" + file +
                          "' -o '" + folder + "/batch' '" + folder + "/pic.png'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"}) {
        SCOPED_TRACE(suffix);
        std::string window = contents(folder + "/window" + suffix);
        EXPECT_FALSE(window.empty());
        EXPECT_TRUE(window == contents(folder + "/batch" + suffix));
    }
}

TEST_F(WorkbenchTest, OpenDropAndQuitDuringAMatch) {
    ScriptedProgram program;
    std::string title, dropped, quitOnce, failedOpen;
    int widthBefore = 0, widthAfter = 0;
    program.script = {[&](ScriptedProgram& p) {
                          widthBefore = p.mainWindow().width();
                          // Another picture, chosen in the dialog: a new match on it, its name in
                          // the title.
                          std::string second = folder + "/second.png";
                          headlessAnswerFileDialog(std::u16string(second.begin(), second.end()));
                          p.choose(openPictureCommand);
                          title = p.mainWindow().text().toStdString();
                      },
                      [&](ScriptedProgram& p) {
                          // A file that is no picture leaves the current one and says why.
                          std::string bad = folder + "/bad.png", picture = folder + "/pic.png";
                          std::ofstream(bad) << "not a picture";
                          headlessDropFiles(p.mainWindow().hWnd(),
                                            {std::u16string(bad.begin(), bad.end())});
                          failedOpen = p.status();
                          headlessDropFiles(p.mainWindow().hWnd(),
                                            {std::u16string(picture.begin(), picture.end())});
                          dropped = p.mainWindow().text().toStdString();
                          widthAfter = p.mainWindow().width();
                          // Quitting while it matches asks once more.
                          ASSERT_TRUE(p.mainWindow().hWnd() != nullptr);
                          headlessChar(p.mainWindow().hueSlider.hWnd(), 27); // Escape in a control
                          quitOnce = p.status();
                          EXPECT_NE(p.mainWindow().firstChild(), nullptr);
                          headlessClose(p.mainWindow().hWnd());
                      }};
    run(program);
    EXPECT_EQ(title, "Torvane - second.png");
    EXPECT_EQ(dropped, "Torvane - pic.png");
    EXPECT_EQ(widthBefore, widthAfter);
    EXPECT_NE(failedOpen.find("Could not open bad.png"), std::string::npos) << failedOpen;
    EXPECT_NE(quitOnce.find("still running"), std::string::npos) << quitOnce;
    // Closed during the match: the outputs hold what it had reached.
    EXPECT_TRUE(exists(folder + "/pic_out.dat"));
}

TEST_F(WorkbenchTest, TextModesWaitForTheCharacterRom) {
    ScriptedProgram program;
    std::string waiting, read;
    program.script = {[&](ScriptedProgram& p) {
                          headlessSelect(p.mainWindow().modeCombo.hWnd(), 0); // 40 column text
                          waiting = p.status();
                          std::string rom = folder + "/rom.bin";
                          copy(TORVANE_TEST_ROM, rom);
                          headlessAnswerFileDialog(std::u16string(rom.begin(), rom.end()));
                          p.choose(openRomCommand);
                          read = p.status();
                      },
                      [&](ScriptedProgram& p) {
                          EXPECT_EQ(p.status().rfind("Match finished", 0), 0u) << p.status();
                          p.choose(quitCommand);
                      }};
    // No ROM where it is looked for: no failure, the window opens.
    run(program, {"--rom", folder + "/5788005.u33"});
    EXPECT_NE(waiting.find("character ROM 5788005.u33"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find(folder + "/5788005.u33"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("--rom"), std::string::npos) << waiting;
    EXPECT_EQ(read.find("5788005.u33, not found"), std::string::npos) << read;
    EXPECT_TRUE(exists(folder + "/pic_out.dat"));
}

} // namespace

// Started with --settings on a file torvane-batch wrote, and with --write-settings, the window
// ends with the batch program's outputs and a settings file holding the same settings.
TEST_F(WorkbenchTest, StartedFromABatchSettingsFileWritesTheSameSet) {
    std::string batch = TORVANE_BATCH_DIRECTORY "/torvane-batch -q --write-settings --mode 2bpp "
                                                "--background auto --hue 12.5 -o '" +
                        folder + "/batch' '" + folder + "/pic.png'";
    ASSERT_EQ(std::system(batch.c_str()), 0) << batch;
    ScriptedProgram program;
    Settings shown;
    program.script = {[&](ScriptedProgram& p) {
        shown = p.mainWindow().settings();
        p.choose(quitCommand);
    }};
    run(program, {"--settings", folder + "/batch_out.json", "--write-settings"});
    EXPECT_EQ(shown.matcher.mode, MatcherSettings::Mode::graphics2bpp);
    EXPECT_EQ(shown.television.hue, 12.5);
    for (const char* suffix :
         {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi", "_out.palettes"}) {
        SCOPED_TRACE(suffix);
        std::string window = contents(folder + "/pic" + suffix);
        EXPECT_FALSE(window.empty());
        EXPECT_TRUE(window == contents(folder + "/batch" + suffix));
    }
    nlohmann::json written = nlohmann::json::parse(contents(folder + "/pic_out.json"));
    nlohmann::json fromBatch = nlohmann::json::parse(contents(folder + "/batch_out.json"));
    // The window writes the match decision it made ("auto" decided "on" for this photo).
    EXPECT_EQ(written["settings"]["match"], "on");
    written["settings"].erase("match");
    fromBatch["settings"].erase("match");
    EXPECT_EQ(written["settings"], fromBatch["settings"]);
    EXPECT_EQ(written["input"], fromBatch["input"]);
    EXPECT_EQ(written["program"].get<std::string>().rfind("torvane ", 0), 0u);
}

// A settings file that cannot be read stops the start, naming the file, before any window.
TEST_F(WorkbenchTest, ABadSettingsFileIsReportedAtStart) {
    std::ofstream(folder + "/bad.json") << R"({"settings": {"palette": 9}})";
    ScriptedProgram program;
    start(program, {"--settings", folder + "/bad.json", folder + "/pic.png"});
    EXPECT_TRUE(program.failed());
    ASSERT_EQ(headlessMessageBoxes().size(), 1u);
    std::string text = utf8(headlessMessageBoxes().front().text);
    EXPECT_NE(text.find("bad.json"), std::string::npos) << text;
    EXPECT_FALSE(exists(folder + "/pic_out.png"));
}
