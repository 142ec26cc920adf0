// ProgramBase: the outermost frame of the program. It holds the window class record, the show
// command, the arguments and the exit code, prepares the process, runs the program's `run` and
// reports every failure that leaves it: in a message box captioned "Error" as a rule, as one
// line on standard output when the box cannot be shown, and nowhere when even the console
// cannot be set up.
#pragma once

#include "platform/win32.h"
#include "support/array.h"
#include "support/exception.h"
#include "support/reference_counted.h"
#include "support/string.h"
#include "toolkit/window_class.h"

class ProgramBase : public Uncopyable {
public:
    // Creates the message font (a failure here leaves the constructor: nothing can report it
    // yet).
    ProgramBase();
    virtual ~ProgramBase();

    // The whole program: Program runs the conversion, WindowProgram the message loop.
    virtual void run() = 0;

    // Where the arguments come from. Windows splits its own command line; elsewhere main()
    // hands over argv (UTF-8 by convention) before start.
    void setCommandLine(int argc, char** argv);
    // Prepares the process (exception policy, console) and runs execute inside the last two
    // layers of failure reporting. Always returns normally.
    void start();

    int exitCode() const { return exitCodeValue; }
    // True once a failure has been shown (box or last-resort line) or swallowed.
    bool failed() const { return failureReported; }

    HINSTANCE module = nullptr;
    int showCommand = SW_SHOWNORMAL;

protected:
    // Registers the window class, parses the arguments (which calls run), throws a failure
    // that a window procedure left behind, and shows any failure in the "Error" box.
    void execute();
    // Fills the argument list, all arguments sharing one buffer, then calls run.
    void parseArguments();

    int argumentCount() const { return arguments.count(); }
    const String& argument(int i) const { return arguments[i]; }

    WindowClass windowClass;
    Array<String> arguments;
    int exitCodeValue = 0;

private:
    // The layer-one report: throws the original failure on when no box can be shown, so that
    // the second layer writes its message as the last-resort line.
    void showFailure(const Exception& exception);
    // The layer-two report.
    void writeLastResortLine(const Exception& exception);

    bool failureReported = false;
    int commandLineCount = 0;
    char** commandLineArguments = nullptr;
};
