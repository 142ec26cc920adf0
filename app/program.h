// Program: the conversion driver of the interactive program. run performs a whole conversion,
// from loading the picture through the message loop, in which the window shows the match as it
// proceeds, to writing the five outputs from the state reached when the loop ends; idle advances
// the match by one step.
#pragma once

#include "app/window_program.h"
#include "model/cga_matcher.h"
#include "model/composite_table.h"
#include "model/ntsc_decoder.h"
#include "ui/torvane_window.h"

class Program : public WindowProgram<TorvaneWindow> {
public:
    void run() override;
    // One step of the match; true while the match has work left.
    bool idle() override;

private:
    // The table and the decoder that the matcher and the windows share through pointers. They
    // outlive run: when a failure is reported after the loop, the main window is still on the
    // screen during the "Error" box, and on Windows the box's own message loop still serves
    // its controls, whose handlers reach these two through their pointers.
    CompositeTable table;
    NTSCDecoder decoder;
    CGAMatcher matcher;
};

// The start-up function: constructs the program object, starts it (on Linux with the
// arguments of argv), destroys it and returns the exit code: the message loop's quit code, or
// 1 when a failure was reported.
int startUp(HINSTANCE module, int argc, char** argv);
