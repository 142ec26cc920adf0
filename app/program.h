// Program: the conversion driver of the interactive program. run performs a whole conversion,
// from loading the picture through the message loop, in which the window shows the match as it
// proceeds, to writing the five outputs from the state reached when the loop ends; idle advances
// the match by one budget of steps. Around that sit the window's commands: another picture, saving
// now or under another name, the batch command line, the character ROM, matching again.
#pragma once

#include "app/batch/batch_options.h"
#include "app/driver/workbench_status.h"
#include "app/window_program.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ntsc/television_settings.h"
#include "picture/picture_fit.h"
#include "settings/settings.h"
#include "ui/torvane_window.h"
#include "ui/workbench_commands.h"

#include <chrono>
#include <optional>

class Program : public WindowProgram<TorvaneWindow>, public WorkbenchCommands {
public:
    void run() override;
    // A few milliseconds of the match; true while the match has work left.
    bool idle() override;

    // WorkbenchCommands.
    void command(unsigned int id) override;
    void filesDropped(const std::vector<String>& names) override;
    bool romAvailable() override;
    void tick() override;
    void matchRestarted() override;
    void showNote(const String& text) override { setNote(text); }

    // The torvane-batch options that give the outputs the window would save now.
    BatchOptions batchOptions() const;
    // The torvane-batch command, word by word, that gives those outputs: the batch program
    // beside this one, every setting, the options that differ from its defaults, the picture.
    std::vector<std::string> batchCommandLine() const;

private:
    // The television settings the user chose, as a match is made for them: a value that an
    // automatic adjustment keeps moving counts by its switch alone.
    TelevisionSettings television() const;

    // Reads another picture and starts on it; a picture that cannot be read leaves the current
    // one as it is and says why in the status line.
    void openPicture(const String& name);
    void openRom();
    // Writes the outputs under base as one set (with the DOS viewer's files when its toggle is
    // on); throws the first failure. Returns the names written.
    std::vector<String> saveAll(const String& base);
    // saveAll from the menu: what was written, or why not, goes to the status line.
    void saveOutputs(const String& base);
    void saveOutputsAs();
    // The outputs with the DOS viewer and the BSAVE image, under a base chosen in a dialog.
    void exportForDos();
    // The settings file of torvane-batch --settings and --write-settings: loading shows its
    // settings and matches again (a bad file changes nothing and says why in the status line);
    // saving writes what the window shows.
    void loadSettings();
    void saveSettings();
    void copyCommandLine();
    void matchAgain();
    // Quit while matching asks once more in the status line; otherwise the window closes.
    void requestQuit();
    // A file dialog; empty when the user cancelled.
    String askFileName(bool save, const char* title, const char* filter, const String& initial);
    void refreshStatus();
    void setNote(const String& note);

    // The table and the decoder that the matcher and the windows share through pointers. They
    // outlive run: when a failure is reported after the loop, the main window is still on the
    // screen during the "Error" box, and on Windows the box's own message loop still serves
    // its controls, whose handlers reach these two through their pointers.
    CompositeTable table;
    NTSCDecoder decoder;
    CGAMatcher matcher;

    String inputName;
    FitMode fit = FitMode::automatic; // how pictures are brought to the frame (--fit, --size)
    FrameSize frame;
    String baseName;     // where the outputs go
    String batchProgram; // torvane-batch beside this program
    Bitmap<Vector3<Byte>> picture;
    String note;
    bool quitAsked = false;
    bool autoRematch = false;
    bool romMissing = false;
    bool romChosen = false;    // --rom or Open character ROM
    // --settings FILE: applied once the window exists, before its first match runs far.
    std::optional<Settings> startSettings;
    bool writeSettingsFiles = false; // --write-settings: every save adds BASE_out.json
    bool dialogFailed = false; // the last file dialog could not be shown
    bool matchedForKnown = false;

    // The match as the status line follows it.
    TelevisionSettings matchedFor;
    bool matchRunning = false;
    std::chrono::steady_clock::time_point matchStart;
    double matchTime = 0;
    long qualityReadout = -1;
    bool hasQuality = false;
    double meanCIEDE2000 = 0;
    double psnr = 0;
};

// The start-up function: constructs the program object, starts it (on Linux with the
// arguments of argv), destroys it and returns the exit code: the message loop's quit code, or
// 1 when a failure was reported.
int startUp(HINSTANCE module, int argc, char** argv);
